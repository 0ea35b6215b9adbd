// Extension flash files: parts missing from the built-in table, described by INI files in the
// "extension" folder of the program directory. Files are normally sealed (extension_cipher.h);
// plain INI text is accepted as well. The record, the reader of one file and the text check
// are public (zarvex/flash_part.h); finding a part among the files is the library's.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera/flash/extension_copies.h"
#include "zarvex/flash_part.h"

namespace zarvex {

// Results of ExtensionFlashCommandExplore besides 0 and the HRESULT values.
inline constexpr Status kNoExtensionList = 110;

// The deciphered (or plain) files to search, in search order. A list that holds deciphered
// copies shares their private folder: the copies live as long as some list (the camera
// state's, or one of its engines') still holds them, and are removed with the last one.
class ExtensionList : public std::vector<std::string> {
 public:
  using std::vector<std::string>::vector;

 private:
  friend Status GetListAndDecrypt(ExtensionList& list);
  std::shared_ptr<ExtensionCopyFolder> copies_;
};

// Hexadecimal text as these files write numbers: 0-9, A-F, a-f are digits, a space is a 0
// digit, empty text is 0; any other character gives 0x10001, more than 20 characters 0x10000.
uint32_t ParseExtensionHex(const std::string& text);

// Appends a readable copy of every "*.dat" (sealed or plain) and "*.ini" (plain) file of the
// program directory's "extension" folder, in name order: plain text where it lies, sealed files
// deciphered into the list's private folder. Damaged files are skipped with a log line.
// Returns 0.
Status GetListAndDecrypt(ExtensionList& list);

// Finds the first listed file whose identification bytes are (manufacturer, command, device).
// 0 found; 110 without a list; 0x80004001 for an empty list; 0x80004002 when none matches (the
// record then holds the last file read).
Status ExtensionFlashCommandExplore(uint8_t manufacturerId, uint8_t command, uint8_t deviceId,
                                   ExtensionFlashRecord& record, const ExtensionList* list);

}  // namespace zarvex
