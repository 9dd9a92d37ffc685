// ProgressionLostMessage: the message for a player whose progress belonged to an earlier map
// layout; shown once, its button grants 5000 coins.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/core/routine.h"

class ProgressionLostMessage : public platform::Behaviour {
 public:
  static constexpr int kCompensation = 5000;

  bool grabbed = false;
  /// Store key of the grant: 1 once taken, or once it can never be offered.
  std::string CompensationId = "NewMapCompensation";

  /// True when the compensation is taken already; otherwise puts a copy of the message on
  /// screen (once) and answers false.
  bool ShowCompensation();
  /// The message's button: grants the coins once.
  void GrabCompensention();
};
