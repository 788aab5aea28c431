#ifndef OMBRA_TESTS_E2E_WINE_FONTS_H_
#define OMBRA_TESTS_E2E_WINE_FONTS_H_

// Wine has none of the dialogs' faces and draws their Chinese texts as
// boxes; maps them to the CJK font the set-up script installs. Programs
// started afterwards see the mapping. False when the registry refused it.
bool SubstituteDialogFaces();

#endif  // OMBRA_TESTS_E2E_WINE_FONTS_H_
