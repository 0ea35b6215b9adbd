// One class per chip family and its leaf "_Custom" class, the objects actually created. The
// families differ by their traits; procedures they add come with their own files.
#pragma once
#include "camera/flash/my_core_ext_base.h"

namespace zarvex {

class CoreFamA : public MyCoreExtBaseCustom { public: CoreFamA() : MyCoreExtBaseCustom(Family::A) {} };
class CoreFamB : public MyCoreExtBaseCustom { public: CoreFamB() : MyCoreExtBaseCustom(Family::B) {} };
class CoreFamC : public MyCoreExtBaseCustom { public: CoreFamC() : MyCoreExtBaseCustom(Family::C) {} };
class CoreFamD : public MyCoreExtBaseCustom { public: CoreFamD() : MyCoreExtBaseCustom(Family::D) {} };
class CoreFamE : public MyCoreExtBaseCustom { public: CoreFamE() : MyCoreExtBaseCustom(Family::E) {} };
class CoreFamF : public MyCoreExtBaseCustom { public: CoreFamF() : MyCoreExtBaseCustom(Family::F) {} };
class CoreFamG : public MyCoreExtBaseCustom { public: CoreFamG() : MyCoreExtBaseCustom(Family::G) {} };
class CoreFamH : public MyCoreExtBaseCustom { public: CoreFamH() : MyCoreExtBaseCustom(Family::H) {} };
class CoreFamAF : public MyCoreExtBaseCustom { public: CoreFamAF() : MyCoreExtBaseCustom(Family::AF) {} };

class CoreFamA_Custom final : public CoreFamA {};
class CoreFamB_Custom final : public CoreFamB {};
class CoreFamC_Custom final : public CoreFamC {};
class CoreFamD_Custom final : public CoreFamD {};
class CoreFamE_Custom final : public CoreFamE {};
class CoreFamF_Custom final : public CoreFamF {};
class CoreFamG_Custom final : public CoreFamG {};
class CoreFamH_Custom final : public CoreFamH {};
class CoreFamAF_Custom final : public CoreFamAF {};

}  // namespace zarvex
