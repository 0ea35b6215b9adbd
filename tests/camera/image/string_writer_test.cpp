// Writing the descriptor strings and the SN into images of every string-table layout: what
// fits, what is refused untouched, and what each layout does to the image's length.
#include <gtest/gtest.h>

#include <string>

#include "camera/image/envelope.h"
#include "camera/image/image_strings.h"
#include "support/image_builders.h"
#include "zarvex/image.h"

namespace zarvex {
namespace {

using test::Bytes;
using test::ImageBuilder;

const test::Identity kId = test::SampleIdentity();
constexpr int kSN = 4;  // the SN beside the three string kinds

// An image in a buffer and its length, as the writers take it.
struct Image {
  Bytes bytes;
  size_t size;
  explicit Image(Bytes b) : bytes(std::move(b)), size(bytes.size()) {}
  bool operator==(const Image&) const = default;
};

Status Write(Image& image, int kind, const std::string& text, bool glitch = false) {
  switch (kind) {
    case string_kind::kManufacturer: return SetFWManufacturerString(&image.bytes, &image.size, text.c_str(), text.size(), glitch);
    case string_kind::kProduct: return SetFWProductString(&image.bytes, &image.size, text.c_str(), text.size(), glitch);
    case string_kind::kSerialNumber: return SetFWSerialNumberString(&image.bytes, &image.size, text.c_str(), text.size(), glitch);
    default: return SetFWSNString(&image.bytes, &image.size, text.c_str(), text.size());
  }
}

Status Read(const Image& image, int kind, std::string* text) {
  char out[256];
  Status s = status::kOk;
  switch (kind) {
    case string_kind::kManufacturer: s = GetFWManufacturerString(image.bytes.data(), image.size, out, sizeof out); break;
    case string_kind::kProduct: s = GetFWProductString(image.bytes.data(), image.size, out, sizeof out); break;
    case string_kind::kSerialNumber: s = GetFWSerialNumberString(image.bytes.data(), image.size, out, sizeof out); break;
    default: s = GetFWSNString(image.bytes.data(), image.size, out, sizeof out); break;
  }
  *text = out;
  return s;
}

// One string-table layout: the most characters each kind's place holds, without and with the
// glitch character (0: the layout keeps no such string).
struct Layout {
  const char* name;
  Bytes image;
  size_t room;
  size_t glitchRoom;
  size_t productRoom;  // the header formats' product record keeps its length
  size_t productGlitchRoom;
  size_t snRoom;
};

std::vector<Layout> Layouts() {
  constexpr size_t kProductChars = 10;  // "Line Cam 2"
  std::vector<Layout> layouts;
  for (uint8_t second : {0x16, 0x17, 0x19, 0x1A, 0x1B, 0x1C, 0x26}) {
    layouts.push_back({"header", test::HeaderImage(second, kId).Build(), 32, 32, kProductChars, kProductChars, 126});
  }
  layouts.push_back({"fixed at 0xB701", test::PlainB701Image(kId).Build(), 32, 32, 32, 32, 126});
  layouts.push_back({"fixed at 0x6781", test::Plain6781Image(kId, false).Build(), 32, 32, 32, 32, 126});
  layouts.push_back({"boot loader", test::BootLoaderImage(kId, true).Build(), 31, 30, 31, 30, 0});
  layouts.push_back({"code bank S", test::FamDImage('S', kId, true).Build(), 31, 30, 31, 30, 126});
  layouts.push_back({"code bank V", test::FamDImage('V', kId, true).Build(), 31, 30, 31, 30, 126});
  layouts.push_back({"code only", test::FamHCodeOnlyImage(kId, false).Build(), 31, 30, 31, 30, 126});
  layouts.push_back({"prefixed", test::FamHPrefixedImage(kId).Build(), 31, 30, 31, 30, 126});
  return layouts;
}

std::string Fill(size_t n, int kind) { return std::string(n, static_cast<char>('A' + kind)); }

TEST(ImageStringWriter, EveryLayoutAndKind) {
  const std::string latin1 = "Caf\xE9 \xC4\xFF";
  for (const Layout& layout : Layouts()) {
    for (int kind : {1, 2, 3, kSN}) {
      const size_t room = kind == kSN ? layout.snRoom : kind == 2 ? layout.productRoom : layout.room;
      const std::string where = std::string(layout.name) + " 0x" + std::to_string(layout.image[1]) + " kind " + std::to_string(kind);
      const Image original{layout.image};
      std::string text;
      if (room == 0) {
        Image image = original;
        EXPECT_EQ(Write(image, kind, Fill(5, kind)), status::kNothingToDo) << where;
        EXPECT_EQ(image, original) << where;
        continue;
      }

      Image longest = original;
      ASSERT_EQ(Write(longest, kind, Fill(room, kind)), status::kOk) << where;
      ASSERT_EQ(Read(longest, kind, &text), status::kOk) << where;
      EXPECT_EQ(text, Fill(room, kind)) << where;

      Image tooLong = original;
      EXPECT_EQ(Write(tooLong, kind, Fill(room + 1, kind)), status::kInvalidArg) << where;
      EXPECT_EQ(tooLong, original) << where;

      Image latin = original;
      ASSERT_EQ(Write(latin, kind, latin1), status::kOk) << where;
      ASSERT_EQ(Read(latin, kind, &text), status::kOk) << where;
      EXPECT_EQ(text, latin1) << where;
      for (int other : {1, 2, 3}) {
        if (other == kind) continue;
        std::string before, after;
        ASSERT_EQ(Read(original, other, &before), status::kOk) << where;
        ASSERT_EQ(Read(latin, other, &after), status::kOk) << where;
        EXPECT_EQ(after, before) << where << " other kind " << other;
      }

      Image empty = original;
      ASSERT_EQ(Write(empty, kind, ""), status::kOk) << where;
      if (kind == kSN) {
        EXPECT_EQ(empty, original) << where;  // no SN of fewer than two characters is written
      } else {
        ASSERT_EQ(Read(empty, kind, &text), status::kOk) << where;
        EXPECT_EQ(text, "") << where;
      }

      if (kind == kSN) continue;  // the SN never carries the glitch character
      const size_t glitchRoom = kind == 2 ? layout.productGlitchRoom : layout.glitchRoom;
      Image glitched = original;
      ASSERT_EQ(Write(glitched, kind, Fill(glitchRoom, kind), true), status::kOk) << where;
      ASSERT_EQ(Read(glitched, kind, &text), status::kOk) << where;
      EXPECT_EQ(text, "\x07" + Fill(std::min<size_t>(glitchRoom, 31), kind)) << where;
      Image glitchTooLong = original;
      EXPECT_EQ(Write(glitchTooLong, kind, Fill(glitchRoom + 1, kind), true), status::kInvalidArg) << where;
      EXPECT_EQ(glitchTooLong, original) << where;
    }
  }
}

}  // namespace
}  // namespace zarvex

namespace zarvex {
namespace {

TEST(ImageStringWriter, WordTableLengthFollowsTheText) {
  const Image original{test::HeaderImage(0x17, kId).Build()};
  const struct {
    const char* name;
    int kind;
    std::string text;
    bool glitch;
    int64_t change;
  } cases[] = {
      {"longer manufacturer", 1, std::string(20, 'M'), false, 2 * (20 - 11)},
      {"shorter serial", 3, "S1", false, 2 * (2 - 6)},
      {"serial with glitch", 3, "SN0042", true, 2},
      {"product keeps its length", 2, "Cam", false, 0},
      {"product with glitch", 2, "Cam", true, 2},
  };
  for (const auto& c : cases) {
    Image image = original;
    ASSERT_EQ(Write(image, c.kind, c.text, c.glitch), status::kOk) << c.name;
    EXPECT_EQ(static_cast<int64_t>(image.size), static_cast<int64_t>(original.size) + c.change) << c.name;
    // A plain image comes back with one 0xFF byte after it.
    ASSERT_EQ(image.bytes.size(), image.size + 1) << c.name;
    EXPECT_EQ(image.bytes.back(), 0xFF) << c.name;
  }
  // The product record is padded with U+0000 to its old length.
  Image product = original;
  ASSERT_EQ(Write(product, 2, "Cam"), status::kOk);
  const size_t record = test::kHeaderStringSector + 0x40;
  EXPECT_EQ(product.bytes[record + 1], 2 + 2 * 10);
  EXPECT_EQ(product.bytes[record + 4 + 6], 0x00);
  EXPECT_EQ(product.bytes[record + 4 + 19], 0x00);
}

TEST(ImageStringWriter, RecordBytesAndMaxLength) {
  // A 33-character text with length argument 20 is written as its first 20 characters.
  Image image{test::PlainB701Image(kId).Build()};
  const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";
  ASSERT_EQ(SetFWSerialNumberString(&image.bytes, &image.size, text.c_str(), 20, false), status::kOk);
  std::string read;
  ASSERT_EQ(Read(image, 3, &read), status::kOk);
  EXPECT_EQ(read, text.substr(0, 20));

  // Glitch: L grows by 2 and U+0007 leads the text; the rest of the old text is erased.
  ASSERT_EQ(SetFWSerialNumberString(&image.bytes, &image.size, "SN123", 32, true), status::kOk);
  const uint8_t expected[] = {0x00, 14, 14, 0x03, 0x07, 0x00, 'S', 0, 'N', 0, '1', 0, '2', 0, '3', 0, 0xFF, 0xFF};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), image.bytes.begin() + 0xB8A0));

  // An erased record (length 0xFF) is cleared only within its own slot: the next one stays.
  ImageBuilder blank = test::BootLoaderImage(kId, true);
  for (size_t i = 0; i < 0x42; ++i) blank.Byte(0xFF02 + i, 0xFF);
  Image erased{blank.Build()};
  ASSERT_EQ(SetFWManufacturerString(&erased.bytes, &erased.size, "New", 32, false), status::kOk);
  ASSERT_EQ(Read(erased, 2, &read), status::kOk);
  EXPECT_EQ(read, kId.product);

  // Custom-sector layouts: the bare descriptor at the entry's address, L in the entry.
  Image bank{test::FamDImage('S', kId, true).Build()};
  ASSERT_EQ(SetFWManufacturerString(&bank.bytes, &bank.size, "Zed", 32, false), status::kOk);
  EXPECT_EQ(bank.size, test::FamDImage('S', kId, true).Build().size());
  EXPECT_EQ(bank.bytes[0x2000 + 0x41], 8);
  const uint8_t bare[] = {8, 0x03, 'Z', 0, 'e', 0, 'd', 0};
  EXPECT_TRUE(std::equal(std::begin(bare), std::end(bare), bank.bytes.begin() + 0x2200));
}

TEST(ImageStringWriter, SNRecord) {
  // A first SN makes room for the longest the caller allows; the record's length byte counts
  // the text and the descriptor header.
  Image image{test::FamHCodeOnlyImage(kId, false).Build()};
  image.bytes.resize(0x1300);
  image.size = 0x1300;
  ASSERT_EQ(SetFWSNString(&image.bytes, &image.size, "SN-7", 64), status::kOk);
  EXPECT_EQ(image.size, 0x1300u + 64 * 2 + 4);
  const uint8_t record[] = {0x00, 10, 10, 0x03, 'S', 0, 'N', 0, '-', 0, '7', 0, 0x00};
  EXPECT_TRUE(std::equal(std::begin(record), std::end(record), image.bytes.begin() + 0x1300));
  std::string read;
  ASSERT_EQ(Read(image, kSN, &read), status::kOk);
  EXPECT_EQ(read, "SN-7");

  // The room a first SN makes is bounded whatever length the caller allows.
  Image bounded{test::FamHCodeOnlyImage(kId, false).Build()};
  bounded.bytes.resize(0x1300);
  bounded.size = 0x1300;
  ASSERT_EQ(SetFWSNString(&bounded.bytes, &bounded.size, "SN-7", 1u << 30), status::kOk);
  EXPECT_EQ(bounded.size, 0x1300u + 128 * 2 + 4);

  // 127 and 128 characters would overflow the length byte: refused, nothing written.
  for (size_t n : {127u, 128u}) {
    Image refused = image;
    const std::string text(n, '9');
    EXPECT_EQ(SetFWSNString(&refused.bytes, &refused.size, text.c_str(), n), status::kInvalidArg) << n;
    EXPECT_EQ(refused, image) << n;
  }
  // Length 0, or one character, changes nothing.
  Image same = image;
  EXPECT_EQ(SetFWSNString(&same.bytes, &same.size, "SN-8", 0), status::kOk);
  EXPECT_EQ(SetFWSNString(&same.bytes, &same.size, "X", 8), status::kOk);
  EXPECT_EQ(same, image);
}

TEST(ImageStringWriter, EnvelopeAndRefusals) {
  const Bytes plain = test::FamHPrefixedImage(kId).Build();
  size_t sealedSize = plain.size();
  Bytes sealed;
  ASSERT_EQ(FWEncryption(plain.data(), &sealedSize, &sealed), status::kOk);
  Image image{sealed};
  image.size = sealedSize;
  ASSERT_EQ(Write(image, 3, "Sealed SN"), status::kOk);
  ASSERT_EQ(Write(image, kSN, "MOD-0001"), status::kOk);
  OpenedImage opened;
  ASSERT_EQ(OpenImage(image.bytes.data(), image.size, &opened), status::kOk);
  EXPECT_TRUE(opened.enveloped);
  std::string read;
  ASSERT_EQ(Read(image, 3, &read), status::kOk);
  EXPECT_EQ(read, "Sealed SN");
  ASSERT_EQ(Read(image, kSN, &read), status::kOk);
  EXPECT_EQ(read, "MOD-0001");

  // Failures leave the caller's image as it was.
  const struct {
    const char* name;
    Bytes bytes;
    Status status;
  } cases[] = {
      {"damaged envelope", [&] { Bytes b = sealed; b[sealedSize - 1] ^= 1; return b; }(), status::kUnexpected},
      {"no string index", [] { ImageBuilder b = test::HeaderImage(0x17, kId); b.Byte(test::kHeaderRecordT + 16, 0); return b.Build(); }(),
       status::kNotImplemented},
      {"table entry of length 0", [] { ImageBuilder b = test::FamDImage('S', kId, true); b.Byte(0x2041, 0); return b.Build(); }(),
       status::kOutOfMemory},
      {"record past the end", [] { ImageBuilder b = test::HeaderImage(0x17, kId); b.Be16(test::kHeaderH + 2 * 17, 0x3000); return b.Build(); }(),
       status::kUnexpected},
      {"descriptor past the end", [] { ImageBuilder b = test::FamDImage('S', kId, true); b.Be32(0x2042, uint32_t(b.bytes().size() - 4)); return b.Build(); }(),
       status::kUnexpected},
      {"boot loader without its table", test::BootLoaderImage(kId, false).Build(), status::kNotImplemented},
      {"unknown format", Bytes(0x1000, 0), status::kUnexpected},
  };
  for (const auto& c : cases) {
    Image failing{c.bytes};
    if (c.bytes.size() == sealed.size()) failing.size = sealedSize;
    const Image before = failing;
    EXPECT_EQ(Write(failing, 1, "New"), c.status) << c.name;
    EXPECT_EQ(failing, before) << c.name;
  }
  Image any{plain};
  EXPECT_EQ(SetFWManufacturerString(&any.bytes, &any.size, nullptr, 4, false), status::kInvalidArg);
  size_t tooBig = any.bytes.size() + 1;
  EXPECT_EQ(SetFWManufacturerString(&any.bytes, &tooBig, "X", 4, false), status::kInvalidArg);
}

}  // namespace
}  // namespace zarvex
