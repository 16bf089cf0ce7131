// The avatar cover: one texture, "sysres:Misc\HeadCover.gft", drawn over avatars so that the
// picture shows through its mask. The list rows and the avatar heads each load their own copy
// once per process; the client's dead queue releases both.
#pragma once

#include "client/pw/IPWWidgets.h"

enum KWHeadCoverUser {
  kHeadCoverOfRows = 0,
  kHeadCoverOfGridHeads = 1,
};

// The cover of that user, loaded on first use; null when it could not be made.
IPWTexture* GetHeadCover(KWHeadCoverUser user);
// Whether that cover is loaded now (tests, shutdown checks).
bool HasHeadCover(KWHeadCoverUser user);
