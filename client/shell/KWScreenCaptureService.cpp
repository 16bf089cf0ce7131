/*
 * Answers screen captures from a queue: each Capture takes the front answer and either returns its
 * failure or puts its bitmap on the clipboard as a DIB. One object implements both the service and
 * the script that feeds it, and a mutex guards the queue and the counter.
 */
#include <deque>
#include <mutex>

#include "client/pixora/KWDib.h"
#include "client/shell/IKWScreenCaptureService.h"
#include "client/shell/KWClipboard.h"

namespace {

constexpr HRESULT kCanceled = KW_HR(0x800704C7u);

class CKWScreenCaptureService : public IKWScreenCaptureService, public IKWScreenCaptureScript, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWScreenCaptureService)
    KW_INTERFACE_ENTRY(IKWScreenCaptureScript)
  KW_END_INTERFACE_MAP()

  HRESULT Capture(DWORD) override {
    Answer answer;
    {
      // The lock ends before encoding and clipboard work, so queueing is not held up by them.
      // Calls that find no answer are counted too.
      std::lock_guard<std::mutex> lock(mutex_);
      ++captures_;
      if (answers_.empty()) return kCanceled;
      answer = std::move(answers_.front());
      answers_.pop_front();
    }
    if (FAILED(answer.result)) return answer.result;
    std::vector<uint8_t> dib;
    // Encoding comes first, so a bitmap that cannot be encoded leaves the clipboard as it was.
    if (FAILED(KWPicture::EncodeDib(answer.bitmap, &dib)) || !Shell::Clipboard::Open(0)) return E_FAIL;
    Shell::Clipboard::Empty();
    const BOOL put = Shell::Clipboard::SetData(kCF_DIB, dib.data(), dib.size());
    Shell::Clipboard::Close();
    return put ? S_OK : E_FAIL;
  }
  void QueueCapture(const KWBitmap& bitmap) override {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back({S_OK, bitmap});
  }
  void QueueFailure(HRESULT result) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The result should be a failure code; a success code would pass the check in Capture and go
    // on to encode the empty bitmap.
    answers_.push_back({result, KWBitmap{}});
  }
  size_t Captures() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return captures_;
  }

 private:
  struct Answer {
    HRESULT result = S_OK;
    KWBitmap bitmap;
  };
  std::mutex mutex_;
  std::deque<Answer> answers_;
  size_t captures_ = 0;
};

}  // namespace

HRESULT KWCreateScreenCaptureService(IKWScreenCaptureService** out) {
  return KWCreateObject<CKWScreenCaptureService>(out);
}
