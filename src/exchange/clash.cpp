/*
 * Maps the user's answer to a clash policy; whatever is neither yes nor no skips.
 */
#include "exchange/clash.h"

#include "model/ui.h"

namespace vem {

Clash clash_answered(Answer answer) {
  switch (answer) {
    case Answer::yes:
      return Clash::overwrite;
    case Answer::no:
      return Clash::rename;
    case Answer::cancel:
      break;
  }
  return Clash::skip;
}

}  // namespace vem
