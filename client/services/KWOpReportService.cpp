/*
 * Codes operation reports with a codec the caller supplies, proves the bytes by decoding them,
 * logs the decoded fields and keeps the most recent records in memory. Report builds a whole
 * record on its own stack before it joins the shared deque, so a report that fails to code or
 * decode leaves the deque as it was. Readers get copies of what is kept, and one mutex guards the
 * deque for all of them.
 */
#include <cstdarg>
#include <deque>
#include <mutex>
#include <utility>

#include "client/basalt/KWLog.h"
#include "client/basalt/KWString.h"
#include "client/services/IKWOpReportService.h"

namespace {

void OpReportLog(DWORD level, const char16_t* format, ...) {
  KWLogRecord record;
  record.file = u"KWOpReportService.cpp";
  record.function = u"CKWOpReportService";
  record.level = level;
  va_list args;
  va_start(args, format);
  KWLog_DoKWLogVW(&record, u"OpReport", format, args);
  va_end(args);
}

// "kind=168 a=1 b=\"text\" ...", the fields in layout order.
CKWStringW DescribeRecord(const KWOpReportRecord& r) {
  CKWStringW line = CKWStringW::Formatted(u"kind=%u", r.kind);
  for (const KWCodecField& f : r.fields) {
    CKWStringW key = CKWStringW::FromUtf8(f.key);
    if (f.kind == KWCodecFieldKind::String)
      line.AppendFormat(u" %s=\"%s\"", key.c_str(), r.decoded->GetString(f.key.c_str()).c_str());
    else
      line.AppendFormat(u" %s=%u", key.c_str(), r.decoded->GetDWord(f.key.c_str()));
  }
  return line;
}

class CKWOpReportService : public IKWOpReportService, public IKWOpReportRecorder, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWOpReportService)
    KW_INTERFACE_ENTRY(IKWOpReportRecorder)
  KW_END_INTERFACE_MAP()

  HRESULT Report(DWORD kind, IKWData* data, CCmdCodecBase* codec) override {
    if (!data || !codec) return E_INVALIDARG;
    codec->OnReportKind(kind);
    CKWComPtr<IKWBuffer> coded;
    HRESULT hr = codec->CodeKWData(data, &coded);
    if (FAILED(hr)) {
      OpReportLog(3, u"Report!code failed[kind=%u][hr=0x%08X]", kind, static_cast<unsigned>(hr));
      return hr;
    }
    KWOpReportRecord record;
    record.kind = kind;
    // The bytes are copied out of the codec's buffer, so the record doesn't depend on how long
    // that buffer lives.
    record.bytes.assign(coded->GetData(), coded->GetData() + coded->GetSize());
    for (size_t i = 0, n = codec->GetFieldCount(); i < n; ++i) {
      record.fields.emplace_back();
      codec->GetField(i, &record.fields.back());
    }
    record.unicode = codec->IsUnicode();
    // Reading the bytes back proves they carry the record; a codec that cannot do so is faulty.
    hr = codec->DecodeBuffer(record.bytes.data(), record.bytes.size(), &record.decoded);
    if (FAILED(hr)) {
      OpReportLog(3, u"Report!read back failed[kind=%u][hr=0x%08X]", kind, static_cast<unsigned>(hr));
      return hr;
    }
    // The text goes in as an argument of "%s", not as the format, because a field's value may
    // itself contain percent signs.
    OpReportLog(2, u"%s", DescribeRecord(record).c_str());

    // Coding, decoding and logging are done by now, so the lock covers only the change to the
    // deque.
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(record));
    while (records_.size() > kKWOpReportKeep) records_.pop_front();
    return S_OK;
  }

  size_t GetReportCount() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
  }

  // Index 0 is the oldest record kept. Once the deque is full, each new report drops the front one
  // and shifts the rest down by one, so an index or a count read earlier may no longer fit; an
  // index past the end returns false.
  bool GetReport(size_t index, KWOpReportRecord* out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!out || index >= records_.size()) return false;
    const KWOpReportRecord& kept = records_[index];
    out->kind = kept.kind;
    out->bytes = kept.bytes;
    out->fields = kept.fields;
    out->unicode = kept.unicode;
    // The reader gets its own tree: the kept one stays as it was taken.
    out->decoded = nullptr;
    kept.decoded->Clone(&out->decoded);
    return true;
  }

  void ClearReports() override {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
  }

 private:
  std::mutex mutex_;
  std::deque<KWOpReportRecord> records_;
};

}  // namespace

HRESULT KWCreateOpReportService(IKWOpReportService** out) {
  return KWCreateObject<CKWOpReportService>(out);
}
