// Writes a small seed corpus for the image fuzzers: one image of each format, built by the
// same builders the tests use, plainly and enveloped with the build's key.
//   make_seed_corpus DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zarvex/image.h"
#include "tests/support/image_builders.h"

namespace {

using zarvex::test::Bytes;

// Replaces any file of that name with exactly the given bytes.
void Write(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the directory, is accepted; anything else prints the usage and exits
  // with 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  namespace t = zarvex::test;
  const std::filesystem::path dir = argv[1];
  // The directory and its parents are created if missing, so an existing corpus directory is
  // simply written into again.
  std::filesystem::create_directories(dir);
  // Every image carries the same sample identity, so the seeds differ by format and builder
  // options only.
  const t::Identity id = t::SampleIdentity();
  const std::vector<std::pair<std::string, Bytes>> images = {
      {"fixed-b701", t::PlainB701Image(id).Build()},
      {"fixed-6781", t::Plain6781Image(id, true).Build()},
      {"boot-loader", t::BootLoaderImage(id, true).Build()},
      {"boot-loader-scan", t::BootLoaderImage(id, false).Build()},
      {"header-17", t::HeaderImage(0x17, id).Build()},
      {"header-16", t::HeaderImage(0x16, id).Build()},
      {"header-26", t::HeaderImage(0x26, id).Build()},
      {"header-1b", t::HeaderImage(0x1B, id, false).Build()},
      {"model-5311", t::Model5311Image(id).Build()},
      {"it-18k", t::It18KImage(id).Build()},
      {"code-bank-s", t::FamDImage('S', id, true).Build()},
      {"code-bank-v", t::FamDImage('V', id, false).Build()},
      {"prefixed", t::FamHPrefixedImage(id).Build()},
      {"prefixed-relative", t::FamHPrefixedImage(id, 0xFF, 0).Build()},
      {"code-only", t::FamHCodeOnlyImage(id, true).Build()},
  };
  // Each name gives NAME.bin with the plain image and, when sealing succeeds, NAME-sealed.bin with
  // the enveloped one.
  for (const auto& [name, image] : images) {
    Write(dir / (name + ".bin"), image.data(), image.size());
    size_t size = image.size();
    std::vector<uint8_t> sealed;
    // The sealed copy is written only when FWEncryption returns 0; size then holds the sealed
    // length.
    if (zarvex::FWEncryption(image.data(), &size, &sealed) == 0) Write(dir / (name + "-sealed.bin"), sealed.data(), size);
  }
  // Counts a plain and a sealed file for each image: 15 images give 30.
  std::printf("%zu seeds in %s\n", images.size() * 2, dir.string().c_str());
  return 0;
}
