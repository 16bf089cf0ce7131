#include "testing/client/PWPageModel.h"

#include <utility>

#include "client/relay/Relay.h"

namespace {
class CallTask : public Relay::Task {
 public:
  CallTask(PWPageModelPtr page, std::u16string name, std::vector<PWVariant> args, std::vector<HRESULT>* results)
      : page_(std::move(page)), name_(std::move(name)), args_(std::move(args)), results_(results) {}
  void Run() override {
    HRESULT hr = page_->CallModule(name_, args_);
    results_->push_back(hr);
  }
  void Clear() override { page_ = nullptr; }

 private:
  PWPageModelPtr page_;
  std::u16string name_;
  std::vector<PWVariant> args_;
  std::vector<HRESULT>* results_;
};
}  // namespace

PWPageModelPtr CPWPageModel::ShowIn(IPWWebView* view) {
  CKWObject<CPWPageModel>* raw = nullptr;
  CKWObject<CPWPageModel>::Create(&raw);
  PWPageModelPtr page;
  page.Attach(raw);
  page->view_ = view;
  if (view) view->SetPage(static_cast<IPWWebPage*>(raw));
  return page;
}

void CPWPageModel::Answer(const std::u16string& function, const PWVariant& answer) { answers_[function] = answer; }

void CPWPageModel::AnswerWrongly(const std::u16string& function, PWWrongAnswer how) {
  switch (how) {
    case kPWAnswerNotAString: answers_[function] = PWVariant::Int(7); break;
    case kPWAnswerBadJson: answers_[function] = PWVariant::String(u"{\"html\": \"<p>"); break;
    case kPWAnswerNotAnArray: answers_[function] = PWVariant::String(u"{\"imageList\": {}}"); break;
  }
}

void CPWPageModel::ThenCall(const std::u16string& function, const std::u16string& moduleFunction,
                            std::vector<PWVariant> args) {
  then_[function] = {moduleFunction, std::move(args)};
}

HRESULT CPWPageModel::CallModule(const std::u16string& name, const std::vector<PWVariant>& args, PWVariant* answer) {
  if (!view_) return E_FAIL;
  PWVariant local;
  return view_->CallFromPage(name.c_str(), args.data(), static_cast<DWORD>(args.size()), answer ? answer : &local);
}

void CPWPageModel::PostCallToModule(const std::u16string& name, std::vector<PWVariant> args) {
  if (Relay::MessageLoop* loop = Util::Misc::GetMainThreadLoop())
    loop->PostTask(new CallTask(PWPageModelPtr(static_cast<CKWObject<CPWPageModel>*>(this)), name, std::move(args), &posted_));
}

HRESULT CPWPageModel::OnNavigate(const char16_t* url) {
  navigations_.emplace_back(url ? url : u"");
  return S_OK;
}

HRESULT CPWPageModel::OnScriptCall(const char16_t* function, IKWData*, IKWData** result) {
  calls_.push_back({function ? function : u"", {}, result != nullptr});
  return S_OK;
}

HRESULT CPWPageModel::OnPageScript(const char16_t* function, const PWVariant* args, DWORD count, PWVariant* result) {
  Call call{function, std::vector<PWVariant>(args, args + count), result != nullptr};
  calls_.push_back(call);
  if (result) {
    auto it = answers_.find(call.function);
    *result = it == answers_.end() ? PWVariant{} : it->second;
  }
  auto then = then_.find(call.function);
  if (then != then_.end()) PostCallToModule(then->second.first, then->second.second);
  return S_OK;
}
