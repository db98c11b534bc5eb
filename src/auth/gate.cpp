#include "auth/gate.h"

namespace auth {

DerivationGate& derivationGate() {
  static DerivationGate gate;
  return gate;
}

}  // namespace auth
