#include "app/run.h"

int main(int argc, char** argv) {
  zorva::run(argc, argv);
  return 0;
}
