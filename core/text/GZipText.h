// gzip of byte runs into client buffers, and the zipped form of stored note HTML (Base64 of the
// gzip of the UTF-16LE text).
#pragma once

#include "client/basalt/KWData.h"

// A new buffer with the gzip (or gunzipped) form of the bytes; an empty buffer when the step
// produced nothing. E_POINTER for a null out pointer.
HRESULT GZipToBuffer(const BYTE* data, size_t length, IKWBuffer** out);
HRESULT GUnzipToBuffer(const BYTE* data, size_t length, IKWBuffer** out);

// Replaces zipped HTML by the text it holds; FALSE (text unchanged) for an empty text.
BOOL UnzipHtmlText(CKWStringW& text);
// The writers' side: replaces the text by its zipped form; FALSE for an empty text.
BOOL ZipHtmlText(CKWStringW& text);
