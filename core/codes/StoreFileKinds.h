// The kinds of files the stores keep beside their rows, each in a folder of its own
// (AddFileIntoDc, GetStoreFilePath).
#pragma once

#include "client/com/KWTypes.h"

inline constexpr DWORD kStoreFileImage = 2;  // pictures: the store's image folder
inline constexpr DWORD kStoreFileAudio = 3;  // voice clips: the audio folder
inline constexpr DWORD kStoreFileHtml = 4;   // the pages of notes: the html folder
