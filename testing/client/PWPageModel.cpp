/*
 * Plays the web page shown in an IPWWebView. Script calls from the module are recorded, then
 * answered from a table that the test fills, or else from small in-memory editor and background
 * documents. In the other direction, CallModule calls the module at once, while Type and ThenCall
 * post their calls to the main thread's loop, so these take effect only once that loop runs.
 */
#include "testing/client/PWPageModel.h"

#include <utility>

#include "client/relay/Relay.h"

namespace {
// Holds a reference to the page until it is cleared or destroyed. This also keeps results_ valid,
// since it points at the page's own posted_ list.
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

// With a null view the page is still made, but CallModule then answers E_FAIL.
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

// Writes into the same table as Answer, so the later of the two calls for a function wins.
void CPWPageModel::AnswerWrongly(const std::u16string& function, PWWrongAnswer how) {
  switch (how) {
    case kPWAnswerNotAString: answers_[function] = PWVariant::Int(7); break;
    case kPWAnswerBadJson: answers_[function] = PWVariant::String(u"{\"html\": \"<p>"); break;
    case kPWAnswerNotAnArray: answers_[function] = PWVariant::String(u"{\"imageList\": {}}"); break;
    case kPWAnswerNotAFlag: answers_[function] = PWVariant::String(u"yes"); break;
    // This is well-formed JSON, 5000 arrays deep, so it tests a reader's handling of depth, not of
    // syntax.
    case kPWAnswerNestedDeep: answers_[function] = PWVariant::String(std::u16string(5000, u'[') + std::u16string(5000, u']')); break;
  }
}

// Keeps one follow-up per function, a later one replacing it. The entry isn't used up: each
// further call of the function posts it again.
void CPWPageModel::ThenCall(const std::u16string& function, const std::u16string& moduleFunction,
                            std::vector<PWVariant> args) {
  then_[function] = {moduleFunction, std::move(args)};
}

HRESULT CPWPageModel::CallModule(const std::u16string& name, const std::vector<PWVariant>& args, PWVariant* answer) {
  if (!view_) return E_FAIL;
  PWVariant local;
  // The local variant gives the view somewhere to write when the caller doesn't want the answer.
  return view_->CallFromPage(name.c_str(), args.data(), static_cast<DWORD>(args.size()), answer ? answer : &local);
}

// Without a main thread loop the call is dropped and posted_ gets no entry. The downcast relies on
// the page having been created as a CKWObject, as ShowIn does.
void CPWPageModel::PostCallToModule(const std::u16string& name, std::vector<PWVariant> args) {
  if (Relay::MessageLoop* loop = Util::Misc::GetMainThreadLoop())
    loop->PostTask(new CallTask(PWPageModelPtr(static_cast<CKWObject<CPWPageModel>*>(this)), name, std::move(args), &posted_));
}

HRESULT CPWPageModel::OnNavigate(const char16_t* url) {
  navigations_.emplace_back(url ? url : u"");
  return S_OK;
}

// Records only the name and whether a result was wanted. The arguments aren't kept, and the answer
// table isn't consulted on this route.
HRESULT CPWPageModel::OnScriptCall(const char16_t* function, IKWData*, IKWData** result) {
  calls_.push_back({function ? function : u"", {}, result != nullptr});
  return S_OK;
}

std::vector<std::u16string> CPWPageModel::CalledNames() const {
  std::vector<std::u16string> names;
  for (const Call& c : calls_) names.push_back(c.function);
  return names;
}

std::vector<CPWPageModel::Call> CPWPageModel::CallsOf(const std::u16string& function) const {
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.function == function) out.push_back(c);
  return out;
}

// The document changes before the notice is posted, so a module that reads the page in response
// gets the new text. The notice carries true for the first Type and false for later ones, even
// after VResetEditedHTML, which clears only the edited flag.
void CPWPageModel::Type(const std::u16string& html, const std::u16string& text) {
  document_.html = html;
  document_.text = text;
  document_.edited = document_.hasData = true;
  PostCallToModule(u"NotifyStartEditContent", {PWVariant::Bool(!typedBefore_)});
  typedBefore_ = true;
}

namespace {
// A missing argument or one that isn't a string reads as empty. A boolean variant passed to
// VSetContentEditable therefore counts as not "TRUE" and turns editing off.
std::u16string Arg(const CPWPageModel::Call& call, size_t i) {
  return i < call.args.size() && call.args[i].vt == kPWVtBstr ? call.args[i].bstrVal.str() : std::u16string();
}
// A JSON string literal of a text (quotes, backslashes and controls escaped).
std::u16string Quoted(const std::u16string& text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out += u'\\';
      out += c;
    } else if (c < 0x20) {
      static const char16_t kHex[] = u"0123456789abcdef";
      out += u"\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += c;
    }
  }
  return out + u"\"";
}
}  // namespace

// Returns false only for a function it doesn't know. Setters return true with an empty answer.
bool CPWPageModel::EditorFunction(const Call& call, PWVariant* result) {
  const std::u16string& f = call.function;
  PWVariant answer;
  if (f == u"VLoadHTMLData" || f == u"VLoadHTMLDataByURL") {
    document_.title = Arg(call, 0);
    (f == u"VLoadHTMLData" ? document_.html : document_.url) = Arg(call, 1);
    // An empty second argument means that nothing was loaded. Loading by URL sets the url and
    // leaves the earlier html in place.
    document_.hasData = !Arg(call, 1).empty();
  } else if (f == u"VSetContentEditable") {
    document_.editable = Arg(call, 0) == u"TRUE";
  } else if (f == u"VSetAutoScaleImage") {
    document_.autoScale = Arg(call, 0) == u"TRUE";
  } else if (f == u"VSetClientSize") {
    document_.width = Arg(call, 0);
    document_.height = Arg(call, 1);
  } else if (f == u"VResetEditedHTML") {
    document_.edited = false;
  } else if (f == u"VHasEditData") {
    answer = PWVariant::Bool(document_.hasData);
  } else if (f == u"VGetHTMLTitle") {
    answer = PWVariant::String(document_.title);
  } else if (f == u"VGetHTMLData" || f == u"VGetHTMLContent") {
    std::u16string json = u"{";
    if (f == u"VGetHTMLData") json += u"\"title\":" + Quoted(document_.title) + u",";
    // The texts are quoted here, but imagesJson goes in as it is and must already be a JSON value.
    json += u"\"html\":" + Quoted(document_.html) + u",\"origText\":" + Quoted(document_.text) +
            u",\"noblankText\":" + Quoted(document_.text) + u",\"imageList\":" + document_.imagesJson + u"}";
    answer = PWVariant::String(json);
  } else if (f == u"VLoadBkgHTMLData") {
    background_.html = Arg(call, 0);
  } else if (f == u"VLoadBkgHTMLDataByURL") {
    background_.url = Arg(call, 0);
  } else if (f == u"VGetBkgHTMLData") {
    answer = PWVariant::String(background_.html);
  } else {
    return false;
  }
  if (result) *result = answer;
  return true;
}

HRESULT CPWPageModel::OnPageScript(const char16_t* function, const PWVariant* args, DWORD count, PWVariant* result) {
  Call call{function, std::vector<PWVariant>(args, args + count), result != nullptr};
  calls_.push_back(call);
  // A table answer (right or wrong) wins over what the editor page's documents would answer.
  auto it = answers_.find(call.function);
  PWVariant fromDocument;
  // Runs even when the table has an answer, because it also updates the documents: with an answer
  // set for VLoadHTMLData, the title and html still change.
  const bool editor = EditorFunction(call, &fromDocument);
  if (result) *result = it != answers_.end() ? it->second : editor ? fromDocument : PWVariant{};
  auto then = then_.find(call.function);
  // The follow-up is posted, not called, so the module gets this call's answer before the page
  // calls back.
  if (then != then_.end()) PostCallToModule(then->second.first, then->second.second);
  return S_OK;
}
