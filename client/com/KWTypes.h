// Basic value types and HRESULT codes shared by the client and the module.
#pragma once

#include <cstdint>

typedef int32_t HRESULT;
// Fixed-width types hold these at 32 bits, where a plain `unsigned long` has 64 on 64-bit Linux.
typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint64_t UINT64;
typedef int64_t INT64;
typedef char16_t WCHAR;
typedef const char16_t* LPCWSTR;
typedef char16_t* LPWSTR;
typedef const char* LPCSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Failure codes have the top bit set, so the cast makes them negative, which FAILED relies on:
// 0x80004005 becomes -2147467259.
constexpr HRESULT KW_HR(uint32_t v) { return static_cast<HRESULT>(v); }

constexpr HRESULT S_OK = 0;
// Positive, so SUCCEEDED accepts it; code that must tell it from full success, such as a removal
// that found nothing, has to compare with S_OK.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = KW_HR(0x80004005u);
constexpr HRESULT E_POINTER = KW_HR(0x80004003u);
constexpr HRESULT E_OUTOFMEMORY = KW_HR(0x8007000Eu);
constexpr HRESULT E_NOINTERFACE = KW_HR(0x80004002u);
constexpr HRESULT E_INVALIDARG = KW_HR(0x80070057u);
constexpr HRESULT E_NOTIMPL = KW_HR(0x80004001u);
constexpr HRESULT E_UNEXPECTED = KW_HR(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = KW_HR(0x80070005u);
constexpr HRESULT CLASS_E_NOAGGREGATION = KW_HR(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = KW_HR(0x80040111u);
constexpr HRESULT SELFREG_E_CLASS = KW_HR(0x80040201u);
// A data blob that is truncated or not one of ours.
constexpr HRESULT KW_E_BADFORMAT = KW_HR(0x8007000Du);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
