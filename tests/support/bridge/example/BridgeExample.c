/* A small program that uses VelmorAPI as any chat tool would: connect to the running client,
 * say one line, then print every chat line and player event until the connection ends.
 * Build: cc BridgeExample.c -I<dir of VelmorAPI.h> -L<dir of libVelmorAPI.so> -lVelmorAPI
 * Usage: velmor_bridge_example ["text to say"] */
#include "VelmorAPI.h"

#include <stdio.h>

static void PrintEvent(const vc_event* event)
{
    switch (vc_event_type(event))
    {
    case VC_EVENT_CHAT:
        printf("[%c] %s%s: %s\n", (char)vc_event_chat_type(event),
               (vc_event_chat_sender_flags(event) & VC_NAME_TAG_GM) ? "(GM) " : "",
               vc_event_chat_sender(event), vc_event_chat_message(event));
        break;
    case VC_EVENT_PLAYER:
        printf("* %s %s the game\n", vc_event_player_name(event),
               vc_event_player_type(event) == VC_PLAYER_ENTERED ? "entered" : "left");
        break;
    case VC_EVENT_CONNECT:
        printf("* connect event (failed: %d)\n", vc_event_connect_error(event));
        break;
    default:
        break;
    }
    fflush(stdout);
}

int main(int argc, char** argv)
{
    vc_context* context = NULL;
    if (vc_init(&context, VC_VERSION) != 0)
    {
        fprintf(stderr, "vc_init failed\n");
        return 1;
    }
    int result = vc_connect(context);
    if (result != 0)
    {
        fprintf(stderr, "could not connect to the client (%d); is its \"API\" setting on?\n", result);
        vc_uninit(&context);
        return 1;
    }
    printf("* connected\n");
    if (argc > 1 && vc_send_chat(context, VC_CHAT_SPEECH, argv[1]) != 0)
        fprintf(stderr, "could not send the line\n");

    for (;;)
    {
        vc_event* event = NULL;
        /* Waiting with a time-out keeps the keep-alive going even when nothing happens. */
        result = vc_event_get(context, 1000, &event);
        if (result == -2)
            break;
        if (result != 0)
            continue;
        if (vc_event_type(event) == VC_EVENT_DISCONNECT)
        {
            printf("* disconnected\n");
            break;
        }
        PrintEvent(event);
    }
    vc_uninit(&context);
    return 0;
}
