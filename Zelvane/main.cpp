// The terminal program: the application object and the presenter's main.
#include "ZelvaneApp.h"
#include "wxhost/wxhost.h"

static CZelvaneApp theApp;

int main(int argc, char** argv) { return wxhost::Main(argc, argv); }
