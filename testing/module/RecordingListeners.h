// Listeners that record what reaches them: one object each for ITrovaryEvents,
// ITrovaryFileEvents and IKWReportListener, sharing one journal. KWRecordingListeners registers
// them with the process's platform core (once each) and unregisters them when it goes; tests
// read the journal to see which named events and reports were raised, with their arguments.
//
// Recorded trees and arrays are kept with a reference: destroy the recorder (or Clear it) before
// the client fixture checks for leaks, e.g. by keeping it local to the test body.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWReportListener.h"
#include "client/com/KWUnknown.h"
#include "public/ITrovaryEvents.h"
#include "public/ITrovaryFileEvents.h"

struct KWRecordedArg {
  enum class Kind { Number, Text, Data, Array, Pointer };
  Kind kind = Kind::Number;
  int64_t number = 0;             // integers, flags and enums (signed where the operation's is)
  std::u16string text;            // wide strings (null recorded as empty)
  CKWComPtr<IKWData> data;        // trees (may be null)
  CKWComPtr<IKWArray> array;      // arrays (may be null)
  const void* pointer = nullptr;  // out pointers, as passed
};

struct KWRecordedEvent {
  std::string iface;  // "ITrovaryEvents", "ITrovaryFileEvents", "IKWReportListener"
  std::string name;   // the operation, e.g. "OnLoadDataEvent"
  std::vector<KWRecordedArg> args;

  int64_t Number(size_t i) const { return i < args.size() ? args[i].number : 0; }
  std::u16string Text(size_t i) const { return i < args.size() ? args[i].text : std::u16string(); }
  IKWData* Data(size_t i) const { return i < args.size() ? args[i].data.get() : nullptr; }
  IKWArray* Array(size_t i) const { return i < args.size() ? args[i].array.get() : nullptr; }
};

// The shared journal and the listeners' scripted behaviour.
class KWEventJournal {
 public:
  void Add(KWRecordedEvent e);
  std::vector<KWRecordedEvent> Events() const;
  // Events of one operation name, in order.
  std::vector<KWRecordedEvent> Named(const std::string& name) const;
  size_t Count(const std::string& name) const;
  void Clear();

  // What every listener answers (ignored by raisers; default S_OK).
  void SetResult(HRESULT hr);
  HRESULT Result() const;
  // The value written through every out pointer of the named operation (e.g. QueryServerConfig,
  // OnMainWndClosed); untouched when none is set.
  void SetOutValue(const std::string& name, DWORD value);
  bool OutValue(const std::string& name, DWORD* value) const;

 private:
  mutable std::mutex mutex_;
  std::vector<KWRecordedEvent> events_;
  HRESULT result_ = S_OK;
  std::map<std::string, DWORD> outValues_;
};

class KWRecordingListeners {
 public:
  // Registers one listener of each interface with the process's platform core.
  KWRecordingListeners();
  ~KWRecordingListeners();
  KWRecordingListeners(const KWRecordingListeners&) = delete;
  KWRecordingListeners& operator=(const KWRecordingListeners&) = delete;

  KWEventJournal& Journal() { return *journal_; }
  std::vector<KWRecordedEvent> Events() const { return journal_->Events(); }
  std::vector<KWRecordedEvent> Named(const std::string& name) const { return journal_->Named(name); }
  size_t Count(const std::string& name) const { return journal_->Count(name); }
  void Clear() { journal_->Clear(); }

  // The listener objects (for a second registration, or calling them directly).
  ITrovaryEvents* TrovaryListener() const { return trovary_; }
  ITrovaryFileEvents* FileListener() const { return file_; }
  IKWReportListener* ReportListener() const { return report_; }

  // Registers the listener of `iid` once more; undone by the destructor.
  bool RegisterAgain(REFIID iid);

 private:
  IUnknown* ListenerFor(REFIID iid) const;

  std::shared_ptr<KWEventJournal> journal_;
  CKWComPtr<ITrovaryEvents> trovary_;
  CKWComPtr<ITrovaryFileEvents> file_;
  CKWComPtr<IKWReportListener> report_;
  std::vector<IID> registered_;
};
