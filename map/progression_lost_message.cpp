// ProgressionLostMessage: offering and granting the compensation.
#include "map/progression_lost_message.h"

bool ProgressionLostMessage::ShowCompensation() { return true; }

void ProgressionLostMessage::GrabCompensention() {}
