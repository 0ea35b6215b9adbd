// The pieces of the family download procedure that every family runs, and the two families'
// own procedures built from them (CoreFamD's code-bank download, CoreFamH's code-slot one).
// One FamilyDownload is one run: the engine, the image it writes and the progress it reports.
#pragma once
#include <cstdint>

#include "camera/flash/my_core_ext_base.h"

namespace zarvex {

class FamilyDownload {
 public:
  static constexpr uint8_t kStateStart = 22;
  static constexpr uint8_t kStateWriting = 23;
  static constexpr uint8_t kStateEnd = 25;
  static constexpr uint8_t kStateRefused = 27;

  FamilyDownload(MyCoreExtBase& engine, uint8_t* image, uint32_t size, uint8_t flashType, uint8_t* state,
                 uint8_t* progress, EraseProgressCallback callback)
      : engine_(engine), image_(image), size_(size), flashType_(flashType), state_(state), progress_(progress),
        callback_(callback) {}

  MyCoreExtBase& Engine() const { return engine_; }
  const FamilyTraits& Traits() const { return engine_.Traits(); }
  uint8_t* Image() const { return image_; }
  uint32_t Size() const { return size_; }
  uint8_t FlashType() const { return flashType_; }
  void SetFlashType(uint8_t flashType) { flashType_ = flashType; }
  // Later steps write this buffer instead (a work copy); it must stay readable one transfer
  // block past size.
  void UseImage(uint8_t* image, uint32_t size) { image_ = image, size_ = size; }

  // State and progress, and the callback with the same percentage.
  void Report(uint8_t state, uint8_t percent);
  // The end of every run: state 25, progress 100, callback(100).
  void Finish() { Report(kStateEnd, 100); }

  // The sectors to erase: the whole part with eraseAll, else those the image covers. An
  // erase-all without a flash type has no size to go by: state 27, progress 100 and false.
  bool CountSectors(bool eraseAll, uint32_t* count);
  // "Start erase %d sectors", and with sleepLine the line that names the wait per sector.
  void LogEraseStart(uint32_t count, bool sleepLine) const;
  // Refuses an image larger than the part (0x80070057, nothing erased), then erases the
  // sectors from the top down behind a destroyed signature.
  Status EraseSectors(uint32_t count);
  // Writes every transfer block but the first, reads them back and compares, then writes the
  // first block and checks it as the family's traits say. 1 for a compare failure; the first
  // sector is erased again when its block fails its check.
  Status WriteAndVerify();

 private:
  Status WriteFirstBlock(uint32_t block, uint8_t* readBack);
  // One transfer block; in the split layout where the chip writes the part's pages that way.
  Status WriteBlock(uint32_t address, uint32_t length, const uint8_t* data);

  MyCoreExtBase& engine_;
  uint8_t* image_;
  uint32_t size_;
  uint8_t flashType_;
  uint8_t* state_;
  uint8_t* progress_;
  EraseProgressCallback callback_;
};

// CoreFamD: its own preparation, the standard steps, and the prefix-keeping patch when extra
// points to 0x87. A camera running from a code slot answers 0x80004001 (that download is not
// built).
Status DownloadCodeBank(FamilyDownload& run, int reset, int eraseAll, const uint8_t* extra);
// CoreFamH: the secure attempt first; a normal-mode camera then gets the standard steps on a
// work copy that carries an attribute record.
Status DownloadCodeSlots(FamilyDownload& run, int reset, int eraseAll, const uint8_t* extra);

}  // namespace zarvex
