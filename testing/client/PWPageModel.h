// The page a web view shows, as a recorded model: it answers the script functions the module
// calls from a table (or wrongly, when a test says so), records every call, and calls into the
// module as the page's script would, at once or posted on the UI loop (as a page's answers to a
// no-reply call arrive later).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "client/pw/IPWWidgets.h"

// The wrong answers a page can give.
enum PWWrongAnswer {
  kPWAnswerNotAString,   // an integer where a string was wanted
  kPWAnswerBadJson,      // a string that is not JSON
  kPWAnswerNotAnArray,   // JSON, but an object where an array was wanted
  kPWAnswerNotAFlag,     // a string where a flag was wanted
  kPWAnswerNestedDeep,   // JSON nested far deeper than any answer of the page
};

// The editor page's documents as the module's script calls leave them: the main document (what
// VGetHTMLData, VGetHTMLTitle and VHasEditData answer from) and the background document.
struct PWEditorDocument {
  std::u16string title, html, url, text;
  std::u16string imagesJson = u"[]";  // the imageList the page reports
  bool editable = false, autoScale = false, edited = false, hasData = false;
  std::u16string width, height;
};
struct PWBackgroundDocument {
  std::u16string html, url;
  std::u16string imagesJson = u"[]";  // what VGetBkgHTMLData's images are
};

class CPWPageModel;
// The model as it is held (its two interfaces make a plain pointer to it ambiguous to count).
using PWPageModelPtr = CKWComPtr<CKWObject<CPWPageModel>>;

class CPWPageModel : public IPWWebPage, public IPWScriptPage, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWWebPage)
    KW_INTERFACE_ENTRY(IPWScriptPage)
  KW_END_INTERFACE_MAP()

  struct Call {
    std::u16string function;
    std::vector<PWVariant> args;
    bool wantsReply = false;
  };

  // A new model shown by the view (SetPage); the view is not held.
  static PWPageModelPtr ShowIn(IPWWebView* view);

  // The answer of a function (an empty answer for one not in the table).
  void Answer(const std::u16string& function, const PWVariant& answer);
  void AnswerWrongly(const std::u16string& function, PWWrongAnswer how);
  // When the module calls `function`, the page calls the module's `moduleFunction` with the
  // arguments, posted on the UI loop.
  void ThenCall(const std::u16string& function, const std::u16string& moduleFunction, std::vector<PWVariant> args);
  // The page calls a module function now; the module's answer is handed out.
  HRESULT CallModule(const std::u16string& name, const std::vector<PWVariant>& args, PWVariant* answer = nullptr);
  // The same, posted on the UI loop; its result lands in PostedResults().
  void PostCallToModule(const std::u16string& name, std::vector<PWVariant> args);

  // The names of the page functions called, in order.
  std::vector<std::u16string> CalledNames() const;
  // The calls of one function.
  std::vector<Call> CallsOf(const std::u16string& function) const;
  void ClearCalls() { calls_.clear(); }
  PWEditorDocument& Document() { return document_; }
  PWBackgroundDocument& Background() { return background_; }
  // The user types into the main document: it is edited and holds data, and the page tells the
  // module (first edit), posted on the UI loop.
  void Type(const std::u16string& html, const std::u16string& text);

  const std::vector<Call>& Calls() const { return calls_; }
  const std::vector<std::u16string>& Navigations() const { return navigations_; }
  const std::vector<HRESULT>& PostedResults() const { return posted_; }

  // ---- IPWWebPage ----
  HRESULT OnNavigate(const char16_t* url) override;
  HRESULT OnScriptCall(const char16_t* function, IKWData* args, IKWData** result) override;
  // ---- IPWScriptPage ----
  HRESULT OnPageScript(const char16_t* function, const PWVariant* args, DWORD count, PWVariant* result) override;

 private:
  IPWWebView* view_ = nullptr;
  std::map<std::u16string, PWVariant> answers_;
  std::map<std::u16string, std::pair<std::u16string, std::vector<PWVariant>>> then_;
  std::vector<Call> calls_;
  std::vector<std::u16string> navigations_;
  std::vector<HRESULT> posted_;
  PWEditorDocument document_;
  PWBackgroundDocument background_;
  bool typedBefore_ = false;

  // The editor page's own functions; false for a function it does not have.
  bool EditorFunction(const Call& call, PWVariant* result);
};
