// The register-driven SPI paths: chip-select level, identification answers, status writes
// that need the write-enable latch (or EWSR on the SST part) and a high WP# pin, and the SPI
// master's busy flag while the part writes its status register.
#include "bench_fixture.h"

namespace zarvex::test {
namespace {

class SpiTest : public BenchTest {
 protected:
  void Open(const std::string& chip, const std::string& flash) {
    OpenBench(OneCameraBench(R"({"id": "c", "chip": ")" + chip + R"(", "flash": )" + flash + "}"));
    xu_ = Xu();
  }
  // One instruction through the byte engine, chip select driven at `level`.
  std::vector<uint8_t> Engine(uint8_t level, std::vector<uint8_t> out, size_t in) {
    std::vector<uint8_t> answer;
    EXPECT_EQ(xu_.WriteRegister(0x2020, 0x80), 0);
    EXPECT_EQ(xu_.WriteRegister(0x2025, level), 0);
    for (uint8_t b : out) EXPECT_EQ(xu_.WriteRegister(0x2022, b), 0);
    for (size_t i = 0; i < in; ++i) {
      xu_.ReadRegister(0x2023);
      answer.push_back(xu_.ReadRegister(0x2024));
    }
    EXPECT_EQ(xu_.WriteRegister(0x2025, static_cast<uint8_t>(2 - level)), 0);
    return answer;
  }
  uint8_t Status(uint8_t level = 0) { return Engine(level, {0x05}, 1)[0]; }
  XuClient xu_;
};

TEST_F(SpiTest, ByteEngineAssertsChipSelectOnlyAtTheChipsLevel) {
  Open("older-6x", R"({"part": "W25X10CL"})");
  EXPECT_EQ(Engine(2, {0x9F}, 3), (std::vector<uint8_t>{0xEF, 0x30, 0x11}));
  EXPECT_EQ(Engine(2, {0x90, 0, 0, 0}, 3), (std::vector<uint8_t>{0xEF, 0x10, 0xEF}));
  EXPECT_EQ(Engine(0, {0x9F}, 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF})) << "released chip select: nobody answers";
  EXPECT_EQ(xu_.ReadRegister(0x2021), 0) << "every byte completes within its request";
}

TEST_F(SpiTest, IdentificationAnswersAreTheTableBytesForEveryPart) {
  for (const sim::FlashPartInfo& part : sim::AllFlashParts()) {
    Open("5306", R"({"part": )" + std::to_string(part.type) + "}");
    const std::pair<uint8_t, const sim::IdAnswer*> commands[] = {
        {0x9F, &part.jedec}, {0x90, &part.manufacturerDevice}, {0xAB, &part.signature}};
    for (auto [command, expected] : commands) {
      ASSERT_EQ(xu_.Set(7, {13}), 0);
      ASSERT_EQ(xu_.Set(8, {command}), 0);
      std::vector<uint8_t> answer(3);
      ASSERT_EQ(xu_.Get(23, &answer), 0);
      const std::vector<uint8_t> want =
          expected->present ? std::vector<uint8_t>(expected->bytes.begin(), expected->bytes.end()) : std::vector<uint8_t>(3, 0xFF);
      EXPECT_EQ(answer, want) << part.name << " command " << int(command);
    }
  }
}

TEST_F(SpiTest, StatusWriteNeedsTheLatchAndAHighWriteProtectPin) {
  Open("5304", R"({"part": "W25X10CL", "status": "0x9C", "writeProtect": "low"})");
  EXPECT_EQ(Status() & 0xFC, 0x9C);
  Engine(0, {0x01, 0x00}, 0);  // no WREN
  EXPECT_EQ(Status() & 0xFC, 0x9C);
  Engine(0, {0x06}, 0);
  EXPECT_EQ(Status() & 0x02, 0x02) << "write-enable latch";
  Engine(0, {0x01, 0x00}, 0);  // SRWD with WP# low: ignored
  EXPECT_EQ(Status() & 0xFC, 0x9C);
  ASSERT_EQ(xu_.WriteRegister(0x2041, 0x04), 0);  // drive the pin (bit 2 on this chip) high
  ASSERT_EQ(xu_.WriteRegister(0x2043, 0x04), 0);
  EXPECT_EQ(xu_.ReadRegister(0x2045) & 0x04, 0x04);
  Engine(0, {0x06}, 0);
  Engine(0, {0x01, 0x00}, 0);
  EXPECT_EQ(Status() & 0x01, 0x01) << "busy while the status register is written";
  while (Status() & 0x01) {
  }
  EXPECT_EQ(Status(), 0x00);
}

TEST_F(SpiTest, SstPartTakesStatusWritesOnlyAfterEwsrAndProgramsByteWise) {
  Open("5304", R"({"part": "SST25VF512", "status": "0x1C"})");
  Engine(0, {0x06}, 0);
  Engine(0, {0x01, 0x00}, 0);
  EXPECT_EQ(Status() & 0x1C, 0x1C) << "WREN does not enable the status write";
  Engine(0, {0x50}, 0);
  Engine(0, {0x01, 0x00}, 0);
  while (Status() & 0x01) {
  }
  EXPECT_EQ(Status() & 0x1C, 0x00);

  // A multi-byte page program writes one byte; the uploaded class-1 table programs by AAI.
  Engine(0, {0x06}, 0);
  Engine(0, {0x02, 0x00, 0x00, 0x10, 0x11, 0x22, 0x33}, 0);
  while (Status() & 0x01) {
  }
  auto flash = Bench().FlashContents(0);
  EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 0x10, flash.begin() + 0x13), (std::vector<uint8_t>{0x11, 0xFF, 0xFF}));
  xu_.UploadCommands({0x03, 0xFF, 0x05, 0x06, 0x04, 0x20, 0x52, 0x60, 0x02, 0xAF, 0x50, 0x01, 0x01});
  std::vector<uint8_t> data(64);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x80 + i);
  ASSERT_EQ(xu_.Set32(14, 0x100), 0);
  ASSERT_EQ(xu_.Set(22, data), 0);
  flash = Bench().FlashContents(0);
  EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 0x100, flash.begin() + 0x140), data);
  EXPECT_EQ(Status() & 0x02, 0) << "AAI left with WRDI";
}

TEST_F(SpiTest, SpiMasterReadsBusyForTheWholeStatusWrite) {
  Open("5307", R"({"part": "GD25Q16C", "status": "0x1C"})");
  auto transfer = [&](std::vector<uint8_t> tx, uint8_t read, bool poll) {
    ASSERT_EQ(xu_.WriteRegister(0x2C25, 0x10), 0);
    for (uint8_t b : tx) ASSERT_EQ(xu_.WriteRegister(0x2C24, b), 0);
    ASSERT_EQ(xu_.WriteRegister(0x2C26, read), 0);
    ASSERT_EQ(xu_.WriteRegister(0x2C27, 0), 0);
    ASSERT_EQ(xu_.WriteRegister(0x2C2A, poll ? 1 : 0), 0);
    ASSERT_EQ(xu_.WriteRegister(0x2C2B, 0x01), 0);
    ASSERT_EQ(xu_.WriteRegister(0x2C2C, 0x00), 0);
    ASSERT_EQ(xu_.WriteRegister(0x2C25, 0x01), 0);
  };
  transfer({0x9F}, 3, false);
  EXPECT_EQ(xu_.ReadRegister(0x2C24), 0xC8);
  EXPECT_EQ(xu_.ReadRegister(0x2C24), 0x40);
  EXPECT_EQ(xu_.ReadRegister(0x2C24), 0x15);
  transfer({0x06}, 0, false);
  transfer({0x01, 0x00, 0x00, 0x05}, 1, true);  // two-byte status register, then poll RDSR
  int busyReads = 0;
  while (xu_.ReadRegister(0x2C25) & 0x80) ++busyReads;
  EXPECT_GT(busyReads, 1);
  transfer({0x05}, 1, false);
  EXPECT_EQ(xu_.ReadRegister(0x2C24), 0x00);
}

}  // namespace
}  // namespace zarvex::test
