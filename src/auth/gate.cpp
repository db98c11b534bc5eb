#include "auth/gate.h"

namespace auth {

DerivationGate& SharedDerivationGate() {
  static DerivationGate gate;
  return gate;
}

}  // namespace auth
