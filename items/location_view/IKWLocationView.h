// The detail view of a location: the user's note and a web card with the map picture, the
// place's name and its address; the card opens the map address.
#pragma once

#include "public/IKWCollectionView.h"

struct IKWLocationView : IKWCollectionView {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809150");
  virtual HRESULT SetNote(const char16_t* text) = 0;
  virtual HRESULT SetImagePath(const char16_t* path) = 0;
  virtual HRESULT SetAddress(const char16_t* text) = 0;
  virtual HRESULT SetAddressDetail(const char16_t* text) = 0;
  virtual HRESULT SetSource(const char16_t* text) = 0;
  virtual HRESULT SetMapUrl(const char16_t* text) = 0;

 protected:
  ~IKWLocationView() = default;
};
