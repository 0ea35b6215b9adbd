// One class per chip family and its leaf "_Custom" class, the objects actually created. The
// families differ only by their traits.
#pragma once
#include "camera/flash/my_core_ext_base.h"

namespace zarvex {

// Each family class adds nothing but the Family tag it hands to MyCoreExtBaseCustom together with
// the device context. The constructor is explicit, so a DeviceContext never turns into a family
// object implicitly.
class CoreFamA : public MyCoreExtBaseCustom { public: explicit CoreFamA(DeviceContext& device) : MyCoreExtBaseCustom(Family::A, device) {} };
class CoreFamB : public MyCoreExtBaseCustom { public: explicit CoreFamB(DeviceContext& device) : MyCoreExtBaseCustom(Family::B, device) {} };
class CoreFamC : public MyCoreExtBaseCustom { public: explicit CoreFamC(DeviceContext& device) : MyCoreExtBaseCustom(Family::C, device) {} };
class CoreFamD : public MyCoreExtBaseCustom { public: explicit CoreFamD(DeviceContext& device) : MyCoreExtBaseCustom(Family::D, device) {} };
class CoreFamE : public MyCoreExtBaseCustom { public: explicit CoreFamE(DeviceContext& device) : MyCoreExtBaseCustom(Family::E, device) {} };
class CoreFamF : public MyCoreExtBaseCustom { public: explicit CoreFamF(DeviceContext& device) : MyCoreExtBaseCustom(Family::F, device) {} };
class CoreFamG : public MyCoreExtBaseCustom { public: explicit CoreFamG(DeviceContext& device) : MyCoreExtBaseCustom(Family::G, device) {} };
class CoreFamH : public MyCoreExtBaseCustom { public: explicit CoreFamH(DeviceContext& device) : MyCoreExtBaseCustom(Family::H, device) {} };
// AF has its own tag and derives only from MyCoreExtBaseCustom; it shares nothing with the A or F
// classes.
class CoreFamAF : public MyCoreExtBaseCustom { public: explicit CoreFamAF(DeviceContext& device) : MyCoreExtBaseCustom(Family::AF, device) {} };

// Each _Custom class is final and inherits its parent's constructor. It is built from a
// DeviceContext alone, carries the same tag as its parent and cannot be derived from further.
class CoreFamA_Custom final : public CoreFamA { public: using CoreFamA::CoreFamA; };
class CoreFamB_Custom final : public CoreFamB { public: using CoreFamB::CoreFamB; };
class CoreFamC_Custom final : public CoreFamC { public: using CoreFamC::CoreFamC; };
class CoreFamD_Custom final : public CoreFamD { public: using CoreFamD::CoreFamD; };
class CoreFamE_Custom final : public CoreFamE { public: using CoreFamE::CoreFamE; };
class CoreFamF_Custom final : public CoreFamF { public: using CoreFamF::CoreFamF; };
class CoreFamG_Custom final : public CoreFamG { public: using CoreFamG::CoreFamG; };
class CoreFamH_Custom final : public CoreFamH { public: using CoreFamH::CoreFamH; };
class CoreFamAF_Custom final : public CoreFamAF { public: using CoreFamAF::CoreFamAF; };

}  // namespace zarvex
