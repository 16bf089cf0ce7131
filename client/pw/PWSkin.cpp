// Skin parts from XML files. A skin file holds <part name="..."> elements; each part is one
// element (its kind in the "kind" attribute, "frame" by default) whose child nodes are child
// elements named by their kind ("static", "button", ...) or by a kind that a module registered.
// Every attribute is handed to the element as text. A file may also hold <style name="...">
// and <class name="..."> elements: attributes that an element named to that style in its "style"
// or "skinstyle" attribute, or to that class in its "class" attribute, takes before its own.
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWKinds.h"

namespace {

// Turns parts of XML skin files into element trees. LoadPart splits a reference, resolves its file
// through a skin root and finds the part node; BuildNode then makes the element and recurses
// through BuildChildren. MakeAttributes joins a node's own attributes with those PWNamedAttributes
// takes from class and style definitions, which the skin root indexes on the first lookup. One
// lock guards the process-wide table of registered kinds, another the folders and index of a skin
// root. Nodes are handles into their document, so the entry points keep it on the stack until
// building is over.
struct SkinKinds {
  std::mutex mutex;
  std::map<std::string, CLSID> kinds;
};
// A function-local static is built on first use, so a kind registered during the static
// initialisation of another file finds the table ready.
SkinKinds& ModuleKinds() {
  static SkinKinds k;
  return k;
}

// Folders are searched in the order they were added, for files and definitions alike. The mutex
// also covers lookups, because a lookup may have to rebuild the index.
class CPWSkinRoot : public IPWSkinRoot, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWSkinRoot)
  KW_END_INTERFACE_MAP()

  HRESULT AddSkinFolder(const char* folder) override {
    if (!folder || !*folder) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    folders_.emplace_back(folder);
    // The new folder may bring definitions, so the next style or class lookup rebuilds the index.
    indexed_ = false;
    return S_OK;
  }

  HRESULT FindStyle(const char16_t* name, IKWData** attributes) override { return Find("style", name, attributes); }
  HRESULT FindClass(const char16_t* name, IKWData** attributes) override { return Find("class", name, attributes); }

  // Backslashes become slashes, so "a\b.xml" is looked for as "a/b.xml" below each folder, and the
  // first folder that has it wins. When none has it the answer is E_FAIL and *file keeps its
  // value.
  HRESULT ResolveSkinFile(const char16_t* skinPath, std::string* file) override {
    if (!skinPath || !file) return E_POINTER;
    std::string rel = CKWStringW(skinPath).ToUtf8();
    for (char& c : rel)
      if (c == '\\') c = '/';
    std::filesystem::path relPath(rel);
    // A skin path names a file below a skin folder, never one outside it.
    if (rel.empty() || relPath.is_absolute()) return E_INVALIDARG;
    // The test goes by path component: "a/../b.xml" is refused, while a file named "a..b.xml"
    // passes.
    for (const auto& part : relPath)
      if (part == "..") return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& folder : folders_) {
      std::filesystem::path candidate = std::filesystem::path(folder) / relPath;
      // With an error code a missing or unreadable folder does not throw; the search goes on with
      // the next one.
      std::error_code ec;
      if (std::filesystem::is_regular_file(candidate, ec)) {
        *file = candidate.string();
        return S_OK;
      }
    }
    return E_FAIL;
  }

 private:
  // The tag is part of the key, so a class and a style may share a name. The caller gets a fresh
  // data object on each call and can change it without touching the index.
  HRESULT Find(const char* tag, const char16_t* name, IKWData** attributes) {
    if (!name || !attributes) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!indexed_) Index();
    auto it = definitions_.find({tag, CKWStringW(name).ToUtf8()});
    if (it == definitions_.end()) return E_FAIL;
    CKWComPtr<IKWData> attrs;
    HRESULT hr = Util::Data::CreateKWData(&attrs);
    if (FAILED(hr)) return hr;
    for (const auto& [key, value] : it->second) attrs->SetString(key.c_str(), CKWStringW::FromUtf8(value));
    *attributes = attrs.Detach();
    return S_OK;
  }

  using Attributes = std::vector<std::pair<std::string, std::string>>;

  // Reads the definitions of every skin file once; the first folder (and, within one, the first
  // file in name order) that defines a name wins.
  void Index() {
    // Runs with mutex_ held by Find. It starts from nothing, since a rebuild walks the earlier
    // folders again too.
    definitions_.clear();
    for (const std::string& folder : folders_) {
      std::vector<std::filesystem::path> files;
      std::error_code ec;
      // An error ends the walk of this folder without an exception; the files found up to then are
      // still read.
      for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".xml") files.push_back(it->path());
      // The directory walk has no defined order. Sorting keeps the winner among files with the
      // same definition stable from run to run.
      std::sort(files.begin(), files.end());
      for (const std::filesystem::path& file : files) {
        pugi::xml_document doc;
        // A file that does not parse is passed over, so it does not take the other files'
        // definitions away.
        if (!doc.load_file(file.c_str())) continue;
        // Without a <skin> root, child() gives an empty node and the loop does not run.
        for (const pugi::xml_node& node : doc.child("skin").children()) {
          const std::string tag = node.name();
          if ((tag != "class" && tag != "style") || !node.attribute("name")) continue;
          Attributes attrs;
          for (const pugi::xml_attribute& a : node.attributes())
            if (std::string(a.name()) != "name") attrs.emplace_back(a.name(), a.value());
          // emplace leaves an existing entry alone, which is what makes the first definition win:
          // if two folders define class "title", the attributes from the folder added first stay.
          definitions_.emplace(std::make_pair(tag, std::string(node.attribute("name").value())), std::move(attrs));
        }
      }
    }
    // Set even if nothing was found. Files changed on disk later go unnoticed until another folder
    // is added.
    indexed_ = true;
  }

  std::mutex mutex_;
  std::vector<std::string> folders_;
  bool indexed_ = false;
  std::map<std::pair<std::string, std::string>, Attributes> definitions_;
};

// Starts with the node's own attributes and adds what its class and styles bring.
// PWNamedAttributes leaves out keys the node already has, so the second loop overwrites nothing:
// with text="OK" on the node and text="Cancel" width="80" in the class, the result is text="OK"
// width="80".
HRESULT MakeAttributes(const pugi::xml_node& node, IPWSkinRoot* root, IKWData** out) {
  CKWComPtr<IKWData> attrs;
  HRESULT hr = Util::Data::CreateKWData(&attrs);
  if (FAILED(hr)) return hr;
  for (const pugi::xml_attribute& a : node.attributes()) {
    std::string key = a.name();
    // The kind picks which element to create and is not an attribute of the element itself.
    if (key == "kind") continue;
    attrs->SetString(key.c_str(), CKWStringW::FromUtf8(a.value()));
  }
  // A control that reads its own attribute tree sees what its class and styles bring, as the
  // element core does.
  CKWComPtr<IKWData> named;
  PWNamedAttributes(root, attrs, &named);
  // named stays null when no definition adds anything or the lookup fails; the element then has
  // just its own attributes.
  for (size_t i = 0; named && i < named->GetCount(); ++i) {
    const std::string key = named->GetKeyAt(i);
    attrs->SetString(key.c_str(), named->GetString(key.c_str()));
  }
  *out = attrs.Detach();
  return S_OK;
}

// The framework's kinds come first, then those of modules. RegisterSkinKind refuses framework
// names, so a name cannot stand for both.
HRESULT CreateForKind(const std::string& kind, IPWFrame** out) {
  if (const PWKindEntry* fw = PWFindKindBySkinName(kind)) return PWCreateElementOfKind(fw->kind, out);
  CLSID clsid{};
  {
    // The lock covers just the copy of the CLSID. Creation runs without it, because the mutex is
    // not recursive and a module that registered a kind while creating its object would deadlock.
    SkinKinds& k = ModuleKinds();
    std::lock_guard<std::mutex> lock(k.mutex);
    auto it = k.kinds.find(kind);
    if (it == k.kinds.end()) return E_INVALIDARG;
    clsid = it->second;
  }
  return Util::PW::CreateObject(clsid, out);
}

// Declared ahead because BuildNode and BuildChildren call each other, one XML level per round.
HRESULT BuildChildren(const pugi::xml_node& node, IPWSkinRoot* root, IPWFrame* parent);

// One node: made, put under the parent, created with its attributes, then its children.
HRESULT BuildNode(const pugi::xml_node& node, const std::string& kind, IPWSkinRoot* root, IPWFrame* parent,
                  IPWFrame** out) {
  CKWComPtr<IPWFrame> element;
  HRESULT hr = CreateForKind(kind, &element);
  if (FAILED(hr)) return hr;
  if (!element) return E_FAIL;
  if (parent) {
    // The element joins its parent before OnCreate, so it is already in the tree when it gets its
    // attributes and children.
    hr = parent->AddChild(element);
    if (FAILED(hr)) return hr;
  }
  CKWComPtr<IKWData> attrs;
  hr = MakeAttributes(node, root, &attrs);
  if (FAILED(hr)) return hr;
  // EndUpdate below also runs after a failure, which keeps the pair balanced before the element is
  // destroyed.
  element->BeginUpdate();
  hr = element->OnCreate(attrs, nullptr);
  // Each step runs only if the one before it succeeded, so hr keeps the first error.
  if (SUCCEEDED(hr)) hr = element->SetAttributes(attrs);
  if (SUCCEEDED(hr)) hr = BuildChildren(node, root, element);
  element->EndUpdate();
  if (FAILED(hr)) {
    // A child's failure comes back through BuildChildren, so every level up to the part destroys
    // its own element in turn.
    element->Destroy();
    return hr;
  }
  // Children are built with a null out; the reference held here is then dropped on return.
  if (out) *out = element.Detach();
  return S_OK;
}

// Stops at the first failure. Siblings built before it stay under the parent, which matters to
// BuildPWElementByXtml, as it does not destroy the element it was given.
HRESULT BuildChildren(const pugi::xml_node& node, IPWSkinRoot* root, IPWFrame* parent) {
  for (const pugi::xml_node& child : node.children()) {
    // Text and comments between the elements name no kind.
    if (child.type() != pugi::node_element) continue;
    HRESULT hr = BuildNode(child, child.name(), root, parent, nullptr);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The part node of a reference, in a document the caller keeps.
// `used` gets the skin root it was read through (counted).
HRESULT LoadPart(const char16_t* reference, IPWSkinRoot* root, pugi::xml_document* doc, pugi::xml_node* part,
                 IPWSkinRoot** used) {
  if (!reference || !doc || !part || !used) return E_POINTER;
  std::u16string skinPath, partName;
  if (!Util::PW::SplitXtmlReference(reference, &skinPath, &partName)) return E_INVALIDARG;
  CKWComPtr<IPWSkinRoot> skin(root);
  // Without a root from the caller, the one registered with the platform core serves.
  if (!skin && FAILED(Util::PW::GetSkinRoot(nullptr, &skin))) return E_FAIL;
  // Filled before the file is looked up, so the caller holds a reference to release even when a
  // later step fails.
  skin.CopyTo(used);
  std::string file;
  HRESULT hr = skin->ResolveSkinFile(skinPath.c_str(), &file);
  if (FAILED(hr)) return hr;
  // A file that does not load as XML answers KW_E_BADFORMAT, while a part missing from a good file
  // answers E_FAIL.
  if (!doc->load_file(file.c_str())) return KW_E_BADFORMAT;
  std::string wanted = CKWStringW(partName).ToUtf8();
  *part = doc->child("skin").find_child_by_attribute("part", "name", wanted.c_str());
  return *part ? S_OK : E_FAIL;
}

}  // namespace

namespace Util {
namespace PW {

// Text before the prefix is ignored. In "xtml:ui\main.xml|Title" the prefix is at 0 and the bar at
// 16, so the path is the 11 characters from 5, "ui\main.xml", and the part is "Title". Either
// output may be null.
bool SplitXtmlReference(const std::u16string& reference, std::u16string* skinPath, std::u16string* part) {
  size_t prefix = reference.find(u"xtml:");
  if (prefix == std::u16string::npos) return false;
  size_t bar = reference.find(u'|', prefix + 5);
  // Both halves must have text: "xtml:|Title" and "xtml:main.xml|" are refused.
  if (bar == std::u16string::npos || bar == prefix + 5 || bar + 1 >= reference.size()) return false;
  if (skinPath) *skinPath = reference.substr(prefix + 5, bar - prefix - 5);
  if (part) *part = reference.substr(bar + 1);
  return true;
}

// Registering a name again replaces its CLSID. Framework names are refused because CreateForKind
// finds those first and would not reach the entry.
HRESULT RegisterSkinKind(const char* kind, REFCLSID clsid) {
  if (!kind || !*kind || PWFindKindBySkinName(kind)) return E_INVALIDARG;
  SkinKinds& k = ModuleKinds();
  std::lock_guard<std::mutex> lock(k.mutex);
  k.kinds[kind] = clsid;
  return S_OK;
}
HRESULT UnregisterSkinKind(const char* kind) {
  if (!kind) return E_INVALIDARG;
  SkinKinds& k = ModuleKinds();
  std::lock_guard<std::mutex> lock(k.mutex);
  // S_FALSE means the name was not registered. Elements already built from the kind are not
  // touched.
  return k.kinds.erase(kind) ? S_OK : S_FALSE;
}

HRESULT CreateSkinRoot(const char* folder, IPWSkinRoot** out) {
  if (!out) return E_POINTER;
  CKWComPtr<IPWSkinRoot> root;
  HRESULT hr = KWCreateObject<CPWSkinRoot>(&root);
  if (FAILED(hr)) return hr;
  // A null or empty folder gives a root without folders; they can be added later.
  if (folder && *folder) root->AddSkinFolder(folder);
  *out = root.Detach();
  return S_OK;
}

// A null core stands for the platform core.
HRESULT GetSkinRoot(IKWCore* core, IPWSkinRoot** out) {
  if (!out) return E_POINTER;
  CKWComPtr<IKWCore> c(core);
  if (!c && FAILED(Util::Core::GetPlatformCore(&c))) return E_FAIL;
  if (!c) return E_FAIL;
  return c->GetService(SID_PWSkinRoot, KW_IID(IPWSkinRoot), reinterpret_cast<void**>(out));
}

// Asks the platform core's skin root, whereas the builders below can be given another one.
HRESULT FindSkinStyle(const char16_t* name, IKWData** attributes) {
  if (!name || !*name || !attributes) return E_INVALIDARG;
  CKWComPtr<IPWSkinRoot> root;
  if (FAILED(GetSkinRoot(nullptr, &root)) || !root) return E_FAIL;
  return root->FindStyle(name, attributes);
}
HRESULT FindSkinClass(const char16_t* name, IKWData** attributes) {
  if (!name || !*name || !attributes) return E_INVALIDARG;
  CKWComPtr<IPWSkinRoot> root;
  if (FAILED(GetSkinRoot(nullptr, &root)) || !root) return E_FAIL;
  return root->FindClass(name, attributes);
}

HRESULT RawCreatePWElementByXtml(const char16_t* reference, IPWElement** out, IPWElement* parent,
                                 IPWSkinRoot* root) {
  if (!out) return E_POINTER;
  pugi::xml_document doc;
  pugi::xml_node part;
  CKWComPtr<IPWSkinRoot> skin;
  HRESULT hr = LoadPart(reference, root, &doc, &part, &skin);
  if (FAILED(hr)) return hr;
  CKWComPtr<IPWFrame> parentFrame;
  // A parent that cannot hold children as a frame is refused before anything is created.
  if (parent && FAILED(parent->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&parentFrame))))
    return E_INVALIDARG;
  std::string kind = part.attribute("kind") ? part.attribute("kind").value() : "frame";
  if (parentFrame) parentFrame->BeginUpdate();
  CKWComPtr<IPWFrame> element;
  hr = BuildNode(part, kind, skin, parentFrame, &element);
  // Ends the parent's update before the result is tested, so that a failed build leaves it
  // balanced too.
  if (parentFrame) parentFrame->EndUpdate();
  if (FAILED(hr)) return hr;
  return element->QueryInterface(KW_IID(IPWElement), reinterpret_cast<void**>(out));
}

// Applies a part to an element that already exists: the part's kind is not looked at, OnCreate is
// not called, and the part's children are added to those already there.
HRESULT BuildPWElementByXtml(const char16_t* reference, IPWElement* element, IPWSkinRoot* root) {
  if (!element) return E_INVALIDARG;
  CKWComPtr<IPWFrame> frame;
  if (FAILED(element->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame))) || !frame)
    return E_INVALIDARG;
  pugi::xml_document doc;
  pugi::xml_node part;
  CKWComPtr<IPWSkinRoot> skin;
  HRESULT hr = LoadPart(reference, root, &doc, &part, &skin);
  if (FAILED(hr)) return hr;
  CKWComPtr<IKWData> attrs;
  hr = MakeAttributes(part, skin, &attrs);
  if (FAILED(hr)) return hr;
  frame->BeginUpdate();
  hr = frame->SetAttributes(attrs);
  if (SUCCEEDED(hr)) hr = BuildChildren(part, skin, frame);
  frame->EndUpdate();
  return hr;
}

}  // namespace PW
}  // namespace Util

// Answers S_OK with a null *out when there is nothing to add. The keys are read in the order
// class, style, skinstyle, and the first to bring an attribute wins: if the class has a colour and
// the style a colour and a font, the result has the class's colour and the style's font.
HRESULT PWNamedAttributes(IPWSkinRoot* root, IKWData* given, IKWData** out) {
  if (!given || !out) return E_POINTER;
  *out = nullptr;
  CKWComPtr<IPWSkinRoot> skin(root);
  CKWComPtr<IKWData> named;
  for (const char* key : {"class", "style", "skinstyle"}) {
    if (!given->HasField(key)) continue;
    const CKWStringW name = given->GetString(key);
    const bool isClass = std::string(key) == "class";
    int32_t number = 0;
    // A number is the element's own style bits, not a skin style.
    if (name.IsEmpty() || (!isClass && PWParseInts(name.str(), &number, 1))) continue;
    // Fetched only once a name needs looking up, so elements without class or style work without a
    // skin root.
    if (!skin && (FAILED(Util::PW::GetSkinRoot(nullptr, &skin)) || !skin)) return E_FAIL;
    CKWComPtr<IKWData> definition;
    // An unknown name is no error; the element just gets nothing from it.
    if (FAILED(isClass ? skin->FindClass(name.c_str(), &definition) : skin->FindStyle(name.c_str(), &definition)) ||
        !definition)
      continue;
    for (size_t i = 0; i < definition->GetCount(); ++i) {
      const std::string attr = definition->GetKeyAt(i);
      // What the element is given itself wins; a definition names no further one.
      if (given->HasField(attr.c_str()) || attr == "class" || attr == "style" || attr == "skinstyle") continue;
      // Made for the first attribute that counts, so the result stays null if the definitions add
      // none.
      if (!named && FAILED(Util::Data::CreateKWData(&named))) return E_OUTOFMEMORY;
      if (!named->HasField(attr.c_str())) named->SetString(attr.c_str(), definition->GetString(attr.c_str()));
    }
  }
  *out = named.Detach();
  return S_OK;
}
