#include "app/run.h"

int main() {
  zorva::run();
  return 0;
}
