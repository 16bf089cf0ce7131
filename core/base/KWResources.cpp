/*
 * Each prefix is built from the one before it, so the module name is spelled in one place for all
 * paths.
 */
#include "core/base/KWResources.h"

CKWStringW GetPlatformModuleName() { return CKWStringW(u"platform"); }

CKWStringW GetResPathPrefix() { return GetPlatformModuleName() + u"res:"; }

CKWStringW GetMiscResPath() { return GetResPathPrefix() + u"Misc\\"; }

const BYTE* GetBufferData(const CKWComPtr<IKWBuffer>& holder) { return holder ? holder->GetData() : nullptr; }

size_t GetBufferSize(const CKWComPtr<IKWBuffer>& holder) { return holder ? holder->GetSize() : 0; }
