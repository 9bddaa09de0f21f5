// The lists of all systems, put together from the families' own.
#include "systems/families.h"

// A family enters here: its models.cpp defines `extern constinit const Family NAME_family = {...}`.
// The trainer boards, chess computers and calculators.
extern const Family sym1_family, aim65_family, mekd2_family, mk2_family, ssystem3_family, mk1_family, ti85_family,
    avigo_family, pocketc_family, hp48_family;
// The other home computers.
extern const Family lviv_family, zx_family, p2000t_family, pmd85_family, mz700_family, svi318_family, mbee_family,
    kaypro_family, exidy_family, kc85_family, pc8801_family, cgenie_family;
// Declaring a family here does not list it: it must also stand in `families` below. A family that
// is only declared still builds, but its systems appear in neither list.
extern const Family vtech1_family;
// The names are global, so each definition has to lie outside its system's own namespace, as that
// of dai_family does.
extern const Family dai_family, concept_family, compis_family;
extern const Family gameboy_family, genesis_family, saturn_family, sms_family, nes_family, snes_family, spectrum_family,
    msx_family, coco_family, trs80_family, kim1_family, coleco_family, svision_family, lynx_family, pce_family,
    pc_family, a2600_family, intv_family, jaguar_family, a7800_family, c64_family, vectrex_family, studio2_family,
    adam_family, jupiter_family, aquarius_family, galaxy_family, vc4000_family, nascom1_family, tutor_family,
    pdp1_family, apexc_family, arcadia_family, uk101_family, sord_family, channelf_family, tm990189_family,
    microtan_family, astrocde_family, mtx_family, atom_family, bbc_family;
extern const Family odyssey2_family, advision_family, comquest_family;
extern const Family apple2_family, apple1_family, mac_family, amiga_family, lisa_family;
extern const Family vic20_family, pet_family, cbmb_family, c16_family, c128_family, c65_family;
extern const Family ti990_family, ti99_family;
extern const Family apf_family, cpschngr_family;
extern const Family einstein_family;
extern const Family atari_family;
extern const Family enterprise_family;
extern const Family pcw_family, pcw16_family, nc_family, z88_family, a310_family;
extern const Family cpc_family;
extern const Family oric_family;
extern const Family coupe_family;
// The order of these declarations has no effect. This family is declared last and yet comes fourth
// in the listings, because `families` alone sets the order.
extern const Family psx_family;

namespace {

// In the order of the listings.
// clang-format off
constexpr const Family* families[] = {
    &gameboy_family,
    &genesis_family,
    &saturn_family,
    &psx_family,
    &sms_family,
    &nes_family,
    &snes_family,
    &spectrum_family,
    &cpc_family,
    &msx_family,
    &coco_family,
    &trs80_family,
    &pdp1_family,
    &apexc_family,
    &dai_family,
    &concept_family,
    &compis_family,
    &kim1_family,
    &sym1_family,
    &aim65_family,
    &mekd2_family,
    &mk2_family,
    &ssystem3_family,
    &mk1_family,
    &ti85_family,
    &avigo_family,
    &pocketc_family,
    &hp48_family,
    &coleco_family,
    &adam_family,
    &ti99_family,
    &tutor_family,
    &tm990189_family,
    &ti990_family,
    &svision_family,
    &lynx_family,
    &pce_family,
    &pc_family,
    &atari_family,
    &a2600_family,
    &intv_family,
    &vectrex_family,
    &jaguar_family,
    &a7800_family,
    &c64_family,
    &studio2_family,
    &jupiter_family,
    &aquarius_family,
    &galaxy_family,
    &vc4000_family,
    &nascom1_family,
    &arcadia_family,
    &uk101_family,
    &microtan_family,
    &atom_family,
    &bbc_family,
    &oric_family,
    &lviv_family,
    &zx_family,
    &mtx_family,
    &einstein_family,
    &enterprise_family,
    &coupe_family,
    &pcw_family,
    &pcw16_family,
    &nc_family,
    &z88_family,
    &a310_family,
    &sord_family,
    &p2000t_family,
    &pmd85_family,
    &mz700_family,
    &kc85_family,
    &svi318_family,
    &mbee_family,
    &kaypro_family,
    &exidy_family,
    &vtech1_family,
    &pc8801_family,
    &cgenie_family,
    &channelf_family,
    &astrocde_family,
    &odyssey2_family,
    &apple2_family,
    &apple1_family,
    &mac_family,
    &amiga_family,
    &lisa_family,
    &vic20_family,
    &advision_family,
    &apf_family,
    &comquest_family,
    &pet_family,
    &cbmb_family,
    &cpschngr_family,
    &c16_family,
    &c128_family,
    &c65_family,
};
// clang-format on

std::vector<const SystemDriver*> gather(DriverList Family::*list) {
    // The member pointer picks which of a family's two lists is collected, so both results follow
    // the same order of families.
    std::vector<const SystemDriver*> records;
    // The brackets around `family->*list` are needed, since a plain dot binds tighter than `->*`.
    // Both iterators come from the same member of the same family, and a family whose list is
    // empty adds nothing. Records keep their order within a family, and duplicates are not
    // removed.
    for (const Family* family : families) records.insert(records.end(), (family->*list).begin(), (family->*list).end());
    return records;
}

// Filled at run time, before main, by reading every family; that works only if the families are
// already initialised, which is why they are defined with constinit. The vector has a name of its
// own so that its storage lasts as long as the program.
const auto runnable = gather(&Family::runnable);
// A family that does not set this member, as the DAI's does not, adds nothing here.
const auto identification_only = gather(&Family::identification_only);

} // namespace

// This must stay below the vector it is made from, because objects in one file are initialised
// from top to bottom. Across files no such order holds, so another file's global initialiser must
// not count on this list being filled.
const DriverList drivers = runnable;
// The same order applies here: `identification_only` has to be gathered first.
const DriverList test_drivers = identification_only;
