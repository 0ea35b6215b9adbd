// The register-driven SPI paths: chip-select level, identification answers, status writes
// that need the write-enable latch (or EWSR on the SST part) and a high WP# pin, the byte
// engine's busy time, and the SPI master's busy flag while the part writes its status
// register. The identification slot of the flash controller answers only once filled.
#include "support/bench_fixture.h"

namespace zarvex::test {
namespace {

class SpiTest : public BenchTest {
 protected:
  // `timing`: fields of the bench's time model, as JSON members.
  void Open(const std::string& chip, const std::string& flash, const std::string& timing = "") {
    const std::string bench = OneCameraBench(CameraJson(chip, flash));
    OpenBench(timing.empty() ? bench : R"({"timing": {)" + timing + "}, " + bench.substr(1));
    xu_ = Xu();
  }
  // The host's busy wait: at most ten reads of 0x2021 without a pause. Returns the number
  // of reads that saw the engine busy.
  int BusyWait() {
    int busy = 0;
    while (busy < 10 && xu_.ReadRegister(0x2021) != 0) ++busy;
    return busy;
  }
  // One instruction through the byte engine, chip select driven at `level`, with a busy
  // wait after every byte as the host does.
  std::vector<uint8_t> Engine(uint8_t level, std::vector<uint8_t> out, size_t in) {
    std::vector<uint8_t> answer;
    EXPECT_EQ(xu_.WriteRegister(0x2020, 0x80), 0);
    EXPECT_EQ(xu_.WriteRegister(0x2025, level), 0);
    for (uint8_t b : out) {
      EXPECT_EQ(xu_.WriteRegister(0x2022, b), 0);
      EXPECT_LT(BusyWait(), 10);
    }
    for (size_t i = 0; i < in; ++i) {
      xu_.ReadRegister(0x2023);
      EXPECT_LT(BusyWait(), 10);
      answer.push_back(xu_.ReadRegister(0x2024));
    }
    EXPECT_EQ(xu_.WriteRegister(0x2025, static_cast<uint8_t>(2 - level)), 0);
    return answer;
  }
  uint8_t Status(uint8_t level = 0) { return Engine(level, {0x05}, 1)[0]; }
  // Status reads until the part is done, bounded so that a part that stays busy fails.
  void WaitWhileBusy() {
    for (int i = 0; i < 100; ++i)
      if (!(Status() & 0x01)) return;
    ADD_FAILURE() << "the part stays busy";
  }
  XuClient xu_;
};

TEST_F(SpiTest, ByteEngineAssertsChipSelectOnlyAtTheChipsLevel) {
  Open("older-6x", R"({"part": "W25X10CL"})");
  EXPECT_EQ(Engine(2, {0x9F}, 3), (std::vector<uint8_t>{0xEF, 0x30, 0x11}));
  EXPECT_EQ(Engine(2, {0x90, 0, 0, 0}, 3), (std::vector<uint8_t>{0xEF, 0x10, 0xEF}));
  EXPECT_EQ(Engine(0, {0x9F}, 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF})) << "released chip select: nobody answers";
}

// A byte takes longer than the first busy poll and less than the host's ten: a host that
// reads the received byte without waiting gets the one before, one that polls gets the new
// one. Bytes written back to back are held, not lost (the identification sends its command
// and first address byte that way).
TEST_F(SpiTest, ByteEngineReadsBusyWhileAByteShifts) {
  Open("5301", R"({"part": "W25X10CL"})");
  ASSERT_EQ(xu_.WriteRegister(0x2020, 0x80), 0);
  ASSERT_EQ(xu_.WriteRegister(0x2025, 0), 0);
  for (uint8_t b : {0x90, 0x00, 0x00, 0x00}) ASSERT_EQ(xu_.WriteRegister(0x2022, b), 0);
  EXPECT_EQ(BusyWait(), 1) << "busy at the first poll, done at the second";
  xu_.ReadRegister(0x2023);
  EXPECT_EQ(xu_.ReadRegister(0x2024), 0xFF) << "read before the shift finished: the byte before";
  EXPECT_EQ(BusyWait(), 0) << "that read took as long as the shift";
  EXPECT_EQ(xu_.ReadRegister(0x2024), 0xEF);
  xu_.ReadRegister(0x2023);
  EXPECT_EQ(BusyWait(), 1);
  EXPECT_EQ(xu_.ReadRegister(0x2024), 0x10);
  ASSERT_EQ(xu_.WriteRegister(0x2025, 2), 0);
}

// A fresh chip, and every chip after a power-up, has nothing in its identification slot:
// control 23 answers only after 7 <- 13 and 8 <- command.
TEST_F(SpiTest, IdentificationSlotAnswersOnlyOnceTheHostFilledIt) {
  Open("5304", R"({"part": "W25X10CL"})");
  const std::vector<uint8_t> jedec = {0xEF, 0x30, 0x11}, nothing = {0xFF, 0xFF, 0xFF};
  auto get23 = [&] {
    std::vector<uint8_t> answer(3);
    EXPECT_EQ(xu_.Get(23, &answer), 0);
    return answer;
  };
  EXPECT_EQ(get23(), nothing) << "fresh chip";
  ASSERT_EQ(xu_.Set(8, {0x9F}), 0);
  EXPECT_EQ(get23(), nothing) << "command byte without the slot selected";
  ASSERT_EQ(xu_.Set(7, {13}), 0);
  EXPECT_EQ(get23(), nothing) << "slot selected, no command yet";
  ASSERT_EQ(xu_.Set(8, {0x9F}), 0);
  EXPECT_EQ(get23(), jedec);
  sim::FaultRule cut;
  cut.dropOff = true;
  Bench().WithCamera(0, [&](sim::SimCamera& c) { c.AddFault(cut); });
  EXPECT_EQ(xu_.Set(7, {13}), hr::kDeviceGone);
  Bench().Reconnect(0);
  xu_ = Xu();
  EXPECT_EQ(get23(), nothing) << "after a power-up";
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
  // A status write long enough to be seen through the byte engine's status reads.
  Open("5304", R"({"part": "W25X10CL", "status": "0x9C", "writeProtect": "low"})", R"("statusWriteMicros": 40000)");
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
  WaitWhileBusy();
  EXPECT_EQ(Status(), 0x00);
}

TEST_F(SpiTest, SstPartTakesStatusWritesOnlyAfterEwsrAndProgramsByteWise) {
  Open("5304", R"({"part": "SST25VF512", "status": "0x1C"})");
  Engine(0, {0x06}, 0);
  Engine(0, {0x01, 0x00}, 0);
  EXPECT_EQ(Status() & 0x1C, 0x1C) << "WREN does not enable the status write";
  Engine(0, {0x50}, 0);
  Engine(0, {0x01, 0x00}, 0);
  WaitWhileBusy();
  EXPECT_EQ(Status() & 0x1C, 0x00);

  // A multi-byte page program writes one byte; the uploaded class-1 table programs by AAI.
  Engine(0, {0x06}, 0);
  Engine(0, {0x02, 0x00, 0x00, 0x10, 0x11, 0x22, 0x33}, 0);
  WaitWhileBusy();
  auto flash = Bench().FlashContents(0);
  EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 0x10, flash.begin() + 0x13), (std::vector<uint8_t>{0x11, 0xFF, 0xFF}));
  xu_.UploadCommands({0x03, 0xFF, 0x05, 0x06, 0x04, 0x20, 0x52, 0x60, 0x02, 0xAF, 0x50, 0x01, 0x01});
  ASSERT_EQ(xu_.Set(9, {1}), 0);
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
