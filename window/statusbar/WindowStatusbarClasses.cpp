/*
 * Gathers the classes of the status strip that are created by class id into one table for
 * registration.
 */
#include "window/statusbar/WindowStatusbarClasses.h"

#include "window/statusbar/FileDownLoadStatusCtrl.h"
#include "window/statusbar/KWServerPushTipStatusCtrl.h"
#include "window/statusbar/KWWindowStatusNotices.h"
#include "window/statusbar/MusicPlayStatusCtrl.h"
#include "window/statusbar/UIShowPriorityQue.h"

namespace {

// CStatusBarCtrlFactory has no entry: it declares no kCLSID and is created through its own Make.
constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CUIShowPriorityQue),
    KW_CLASS_ENTRY(CFileDownLoadStatusCtrl),
    KW_CLASS_ENTRY(CMusicPlayStatusCtrl),
    KW_CLASS_ENTRY(CKWServerPushTipStatusCtrl),
    KW_CLASS_ENTRY(CKWWindowStatusNotices),
};

}  // namespace

KWClassTable WindowStatusbarClasses() { return KWMakeClassTable(kClasses); }
