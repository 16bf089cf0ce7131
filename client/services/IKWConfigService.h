// The client's per-user configuration store: named sections of typed values. A section opened
// here is the store's own tree (changes are seen by the next opener); CommitSection writes it
// to disk.
//
// Files: <data folder>/<self uin>/config/<section name>.cfg, replaced atomically (temp file
// and rename). The service also writes every changed section when it goes away, so values
// written without a commit still reach the next start. A file that cannot be read back
// (damaged, truncated, foreign) is logged and the section starts empty; the damaged file is
// replaced at the next write.
//
// File format (ours): "KWCF" magic, a 32-bit little-endian version (1), the 32-bit payload
// length, the 32-bit CRC-32 of the payload, then the payload: the section tree in the data
// tree's serialised form (KWDataSerializer.h).
//
// Sections belong to the signed-in user (Util::Contact::GetSelfUin): opening one fails
// (E_FAIL) while no user is signed in or no data folder is set. Section names are 1 to 64
// characters of ASCII letters, digits, '_', '-' and '.', not starting with '.' (E_INVALIDARG
// otherwise).
//
// The service's own calls are thread-safe; a section's tree is a plain data tree, used from
// one thread at a time (the UI thread) like every tree of the client.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IKWConfigService : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F41");
  // The section's tree (counted), created empty when the section does not exist yet.
  virtual HRESULT OpenSection(const char16_t* name, IKWData** out) = 0;
  // Writes the section to its file now (also when unchanged). E_FAIL when the section was never
  // opened for the current user or the file cannot be written.
  virtual HRESULT CommitSection(const char16_t* name) = 0;
  // Writes every section whose content differs from its file.
  virtual HRESULT CommitAll() = 0;
  // Forgets the sections held in memory without writing them (the next open reads the files).
  virtual void Reset() = 0;

 protected:
  ~IKWConfigService() = default;
};

inline constexpr GUID SID_KWConfigService = KW_IID(IKWConfigService);

// A new configuration service (not registered; the host or the fixture registers it under
// SID_KWConfigService).
HRESULT KWCreateConfigService(IKWConfigService** out);
