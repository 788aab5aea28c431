// The pattern of the one-call exports: a processor that lives for the call,
// whose failure text becomes the process-wide last error.
#ifndef TESSOR_ONE_CALL_EXPORT_H
#define TESSOR_ONE_CALL_EXPORT_H

#include <memory>

#include "global_results.h"
#include "host_text.h"
#include "tessorlib.h"

namespace tessor {

inline int RejectNullArgument() {
  g_lastErrorMessage = u"参数不能为空";
  return InvalidParameter;
}

template <typename Work>
int RunOnOneCallProcessor(Work&& work) {
  const auto processor = std::make_unique<CVideoProcessor>();
  const int result = work(*processor);
  if (result != Success) g_lastErrorMessage = FromHost(processor->GetLastError());
  return result;
}

}  // namespace tessor

#endif
