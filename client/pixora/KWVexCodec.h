// The client's picture codec as the editor asks it for a file's picture type: an IO stub opened
// on a path, the type it reads from the content, and the stub deleted. The types are read with
// the picture library's sniffer, not from the file name.
#pragma once

// Picture types of vexGetImageType; 0 for content that is no picture the codec knows.
enum KWVexImageType : int {
  kVexImageUnknown = 0,
  kVexImageJpeg = 1,
  kVexImageGif = 2,
  kVexImagePng = 3,
  kVexImageTiff = 4,
  kVexImageBmp = 5,
  kVexImageOther = 6,  // read by the codec (TGA, PSD, PNM, HDR, PIC), not one the editor takes
};

struct KWVexStub;

// Null when the file cannot be opened. The path is UTF-8.
KWVexStub* vexCreateStub(const char* utf8Path);
int vexGetImageType(KWVexStub* stub);
void vexDeleteStub(KWVexStub* stub);
