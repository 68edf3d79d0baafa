// Velmor.Client: the game client.

#include "client/ClientRun.h"

int main(int argc, char** argv)
{
    return Corvanth::ClientMain(argc, argv);
}
