/*
 * Lists the module's logic classes and the manager in one constant table that LogicClasses hands
 * out; a further class needs its header and its own entry here.
 */
#include "logic/LogicClasses.h"

#include "logic/Logic4Audio.h"
#include "logic/Logic4File.h"
#include "logic/Logic4HQAudio.h"
#include "logic/Logic4Link.h"
#include "logic/Logic4Location.h"
#include "logic/Logic4Pic.h"
#include "logic/Logic4RichText.h"
#include "logic/Logic4Text.h"
#include "logic/Logic4Unknown.h"
#include "logic/LogicBase.h"
#include "logic/TrovaryMgr.h"

namespace {

// Has static storage, so a table that points into it stays valid after LogicClasses returns.
constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CLogicBase),
    KW_CLASS_ENTRY(CLogic4Unknown),
    KW_CLASS_ENTRY(CLogic4Text),
    KW_CLASS_ENTRY(CLogic4Link),
    KW_CLASS_ENTRY(CLogic4Pic),
    KW_CLASS_ENTRY(CLogic4RichText),
    KW_CLASS_ENTRY(CTrovaryMgr),
    KW_CLASS_ENTRY(CLogic4Audio),
    KW_CLASS_ENTRY(CLogic4HQAudio),
    KW_CLASS_ENTRY(CLogic4Location),
    KW_CLASS_ENTRY(CLogic4File),
};

}  // namespace

KWClassTable LogicClasses() { return KWMakeClassTable(kClasses); }
