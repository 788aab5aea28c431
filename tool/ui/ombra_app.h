#ifndef OMBRA_UI_OMBRA_APP_H_
#define OMBRA_UI_OMBRA_APP_H_

#include "win32/app.h"

// Runs the main dialog modally and ends the program when it closes.
class COmbraApp : public CWinApp {
 public:
  COmbraApp();
  ~COmbraApp() override = default;

  const MessageMap* GetMessageMap() const override;
  BOOL InitInstance() override;
};

#endif  // OMBRA_UI_OMBRA_APP_H_
