/*
 * Parses a UTF-8 copy of the text with pugixml, then walks the elements recursively into nested
 * trees. Only attributes and child elements reach the tree; character data is dropped.
 */
#include "client/services/KWXmlConvert.h"

#include <pugixml.hpp>

#include "client/basalt/KWString.h"

namespace {

void FillTree(const pugi::xml_node& node, IKWData* tree) {
  for (const pugi::xml_attribute& a : node.attributes())
    tree->SetString(a.name(), CKWStringW::FromUtf8(a.value()));
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    CKWComPtr<IKWArray> list;
    CKWComPtr<IKWData> sub;
    // When the array or the new tree cannot be had, the child is skipped with everything below it,
    // and its siblings still convert.
    if (FAILED(tree->GetOrCreateArray(child.name(), &list)) || FAILED(list->AddNewData(&sub))) continue;
    FillTree(child, sub);
  }
}

}  // namespace

namespace Util {
namespace Convert {

HRESULT ConvertXMLStrToTXData(const char16_t* xml, IKWData** out) {
  if (!xml || !out) return E_INVALIDARG;
  const std::string utf8 = KWToUtf8(xml);
  pugi::xml_document doc;
  if (!doc.load_buffer(utf8.data(), utf8.size())) return E_FAIL;
  pugi::xml_node root = doc.document_element();
  if (!root) return E_FAIL;
  // Held here until Detach, so `out` is written only on success.
  CKWComPtr<IKWData> tree;
  if (FAILED(Util::Data::CreateKWData(&tree))) return E_FAIL;
  FillTree(root, tree);
  *out = tree.Detach();
  return S_OK;
}

}  // namespace Convert
}  // namespace Util
