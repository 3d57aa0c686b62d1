/* The program's entry. */

#include "creator_intern.h"

int main(int argc, char **argv)
{
  creator_main(argc, const_cast<const char **>(argv));
}
