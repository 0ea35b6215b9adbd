// The update document, "gup.xml": what the station tells its updater about itself. The station
// writes it into the temporary folder; zarvex-update reads it back.
#pragma once
#include <optional>
#include <string>

namespace zarvex::app {

struct UpdateDocument {
  std::string version;         // <Version>: the station's file version, normalised
  std::string param;           // <Param>: its product version, normalised
  std::string infoUrl;         // <InfoUrl>: the address the updater asks
  std::string softwareName;    // <SoftwareName>, <ClassName2Close> and the message title's name
  std::string sourcePath;      // <SourcePath>: the folder of the station's executable
  bool silent = true;          // <SilentMode>: "yes" or "no"
};

// Splits at "." (at "," when the text holds no "."), trims each part and joins them with ".":
// "3, 0, 2, 56" becomes "3.0.2.56".
std::string NormaliseVersion(const std::string& text);

// The document's text, UTF-8 without a byte-order mark, one element a line. Values are escaped
// ("&", "<", ">"), so an address with a query string keeps the document well-formed.
std::string BuildUpdateDocument(const UpdateDocument& document);

// The values back from a document's text; nothing when an element other than those left empty
// by the station (the names and the title) is missing.
std::optional<UpdateDocument> ParseUpdateDocument(const std::string& text);

}  // namespace zarvex::app
