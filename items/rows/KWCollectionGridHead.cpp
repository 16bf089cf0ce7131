/*
 * Draws up to four small pictures as one avatar on top of an inner picture element. SetHeadImages
 * turns a list of file names into textures, and Paint chooses the cells by how many textures there
 * are and draws each by its path. The textures stay until the next list or FinalDestroy.
 */
#include "items/rows/KWCollectionGridHead.h"

#include "items/rows/KWHeadCover.h"

namespace {
constexpr size_t kMaxPictures = 4;
// Width and height of a picture's cell when two to four are shown.
constexpr int32_t kCell = 30;

CKWStringW PathOf(IPWTexture* texture) {
  CKWStringW path;
  if (texture) texture->GetTexturePath(&path);
  return path;
}
}  // namespace

CKWCollectionGridHead::CKWCollectionGridHead() {
  // The inner object is a picture element, asked for as a frame.
  IPWFrame* inner = nullptr;
  if (SUCCEEDED(Util::PW::CreateObject(KW_IID(IPWImage), KW_IID(IPWFrame), reinterpret_cast<void**>(&inner))))
    inner_.Attach(inner);
  SetOuter(static_cast<IPWElement*>(this));
}

HRESULT CKWCollectionGridHead::OnCreate(IKWData* attributes, IKWData* data) {
  GetHeadCover(kHeadCoverOfGridHeads);
  return CKWFrameForwarder::OnCreate(attributes, data);
}

// Looks at the first four entries only; one without data or texture is skipped and a fifth does
// not take its place. Of six entries with a missing second one, three pictures remain and get the
// three-picture layout.
HRESULT CKWCollectionGridHead::SetHeadImages(IKWArray* list) {
  if (!list) return E_FAIL;
  pictures_.clear();
  size_t count = std::min(list->GetCount(), kMaxPictures);
  for (size_t i = 0; i < count; ++i) {
    CKWComPtr<IKWData> entry;
    CKWComPtr<IPWTexture> texture;
    if (FAILED(list->GetData(i, &entry)) || !entry) continue;
    if (!CreateTextureObject(&texture) || !texture) continue;
    texture->LoadFromFile(entry->GetString("strFile").c_str());
    pictures_.push_back(texture);
  }
  return S_OK;
}

HRESULT CKWCollectionGridHead::FinalDestroy() {
  pictures_.clear();
  return CKWFrameForwarder::FinalDestroy();
}

HRESULT CKWCollectionGridHead::Paint(IPWCanvas* canvas) {
  if (!canvas) return E_POINTER;
  if (!inner_) return E_FAIL;
  // Only the grid shows, never the element's own picture.
  CKWComPtr<IPWImage> own = inner_.As<IPWImage>();
  // Must come before the inner element paints, or a picture set on it would show beneath the
  // cells.
  if (own) own->SetImage(u"");
  HRESULT hr = CKWFrameForwarder::Paint(canvas);
  if (hr != S_OK) return hr;

  PWRect client{};
  GetClientRect(&client);
  PWPoint o{};
  Util::PW::FramePoint2WindowPoint(static_cast<IPWElement*>(this), &o);
  const PWRect r{client.left + o.x, client.top + o.y, client.right + o.x, client.bottom + o.y};
  auto cell = [](int32_t x, int32_t y) { return PWRect{x, y, x + kCell, y + kCell}; };
  std::vector<PWRect> cells;
  switch (pictures_.size()) {
    case 1:
      cells = {r};
      break;
    case 2: {
      // In a 70 by 70 square at 0,0 ym is 20, and the two cells start at x 0 and x 40.
      int32_t ym = r.top + (r.Height() - kCell) / 2;
      cells = {cell(r.left, ym), cell(r.right - kCell, ym)};
      break;
    }
    case 3:
      cells = {cell(r.left + (r.Width() - kCell) / 2, r.top), cell(r.left, r.bottom - kCell),
               cell(r.right - kCell, r.bottom - kCell)};
      break;
    case 4:
      cells = {cell(r.left, r.top), cell(r.right - kCell, r.top), cell(r.left, r.bottom - kCell),
               cell(r.right - kCell, r.bottom - kCell)};
      break;
    default:
      break;
  }
  CKWStringW cover = PathOf(GetHeadCover(kHeadCoverOfGridHeads));
  bool hasCover = !cover.str().empty();
  CKWStringW name;
  GetName(&name);
  canvas->SetCurrentElement(name.c_str());
  // For one to four pictures there are as many cells as pictures, otherwise none, so i is a valid
  // index into both.
  for (size_t i = 0; i < cells.size(); ++i) {
    canvas->DrawPicture(cells[i], PathOf(pictures_[i]).c_str());
    if (hasCover && pictures_.size() > 1) canvas->DrawPicture(cells[i], cover.c_str());
  }
  if (hasCover && pictures_.size() <= 1) canvas->DrawPicture(r, cover.c_str());
  if (hasCover) canvas->DrawPicture(r, cover.c_str());
  return hr;
}
