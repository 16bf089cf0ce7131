/*
 * Maps the picture format sniffed from a file's content to the codec's type numbers, through a
 * caller-owned stub holding just the path.
 */
#include "client/pixora/KWVexCodec.h"

#include <cstdio>
#include <new>
#include <string>

#include "client/pixora/KWPicture.h"

struct KWVexStub {
  std::string path;
};

KWVexStub* vexCreateStub(const char* utf8Path) {
  if (!utf8Path) return nullptr;
  std::FILE* f = std::fopen(utf8Path, "rb");
  if (!f) return nullptr;
  // The open only proves the file is readable; vexGetImageType goes back to the path, so a file
  // deleted meanwhile gives kVexImageUnknown.
  std::fclose(f);
  return new (std::nothrow) KWVexStub{utf8Path};
}

int vexGetImageType(KWVexStub* stub) {
  if (!stub) return kVexImageUnknown;
  KWPictureInfo info;
  if (FAILED(KWPicture::ReadInfo(stub->path, &info))) return kVexImageUnknown;
  switch (info.format) {
    case KWPictureFormat::Jpeg: return kVexImageJpeg;
    case KWPictureFormat::Gif: return kVexImageGif;
    case KWPictureFormat::Png: return kVexImagePng;
    case KWPictureFormat::Bmp: return kVexImageBmp;
    case KWPictureFormat::Other: return kVexImageOther;
    default: return kVexImageUnknown;
  }
}

void vexDeleteStub(KWVexStub* stub) { delete stub; }
