// Tessera's entry point. Until the window backend exists the game runs headless.
#include <cstdio>

int main() {
  std::printf("Tessera: the window backend is not built yet; nothing to show.\n");
  return 0;
}
