/* VelmorAPI: follow the chat of a running Velmor.Client on this machine and chat through it.
 * Plain C interface; every function returns an integer result, a text or nothing and never
 * throws. A context serves one thread at a time; the library starts no threads of its own. */
#ifndef VELMOR_API_H
#define VELMOR_API_H

#include <stdint.h>

#if defined(_WIN32)
#define VC_CALL __stdcall
#else
#define VC_CALL
#endif

#if defined(VELMOR_API_BUILD) && !defined(_WIN32)
#define VC_EXPORT __attribute__((visibility("default")))
#elif defined(VELMOR_API_BUILD)
#define VC_EXPORT __declspec(dllexport)
#else
#define VC_EXPORT
#endif

#ifdef __cplusplus
extern "C"
{
#endif

    /* Opaque handles: one connection to the client, and one event handed out by vc_event_get. */
    typedef struct vc_context vc_context;
    typedef struct vc_event vc_event;

/* The one interface version. */
#define VC_VERSION 1

/* Event kinds (vc_event_type). */
#define VC_EVENT_CONNECT 1
#define VC_EVENT_DISCONNECT 2
#define VC_EVENT_CHAT 3
#define VC_EVENT_PLAYER 4

/* Chat types, the same in both directions. */
#define VC_CHAT_ALLIANCE 'A'
#define VC_CHAT_BROADCAST 'B'
#define VC_CHAT_GUILD 'G'
#define VC_CHAT_SPEECH 'S'
#define VC_CHAT_TELL 'T'
#define VC_CHAT_WHISPER 'W'
#define VC_CHAT_YELL 'Y'

/* Player event types. */
#define VC_PLAYER_ENTERED 1
#define VC_PLAYER_LEFT 2

/* Name flags of chat senders and players: the tag the client removed from the name, and
 * whether the name is that of the player's own character. */
#define VC_NAME_TAG_C 0x0001  /* "[C] " */
#define VC_NAME_TAG_GM 0x0008 /* "[GM] " */
#define VC_NAME_TAG_M 0x0010  /* "[M] " */
#define VC_NAME_OWN_CHARACTER 0x0100

/* Results. */
#define VC_OK 0
#define VC_ERROR -1
#define VC_ERROR_VERSION -2
#define VC_ERROR_PUMP -2
#define VC_ERROR_NOT_CONNECTED -5
#define VC_ERROR_NO_CONNECT_EVENT -10
#define VC_ERROR_CONNECT_FAILED -11

    /* Creates a context: 0; -1 for a null out argument or a failed set-up (*context is then null);
     * -2 for a version other than 1 (*context untouched). */
    VC_EXPORT int32_t VC_CALL vc_init(vc_context** context, int32_t version);
    /* Closes the connection, frees the context and every event, and sets *context to null. */
    VC_EXPORT void VC_CALL vc_uninit(vc_context** context);
    /* Starts connecting to the client on 127.0.0.1 port 14804; the outcome arrives as a connect
     * event. 0; -1 for a null context or a connection slot in use; -3, -4 transport failures. */
    VC_EXPORT int32_t VC_CALL vc_request_connect(vc_context* context);
    /* Connects and waits for the outcome: 0 connected; -11 failed; -10 the wait ended without a
     * connect event; else as vc_request_connect. Events queued meanwhile are consumed. */
    VC_EXPORT int32_t VC_CALL vc_connect(vc_context* context);
    /* Hands out the oldest event, pumping the network when none is queued. timeoutMs: -1 waits for
     * an event, 0 does only the ready work, above 0 waits for the first network activity (at most
     * about a second). 0 with *event set; -1 bad argument or no event; -2 the network failed.
     * The event and its texts stay valid until the next vc_event_get or vc_connect on the context. */
    VC_EXPORT int32_t VC_CALL vc_event_get(vc_context* context, int32_t timeoutMs, vc_event** event);
    /* The event's kind (1 to 4); -1 for a null event. */
    VC_EXPORT int32_t VC_CALL vc_event_type(const vc_event* event);
    /* Connect events: 0 connected, 1 failed; -1 otherwise. */
    VC_EXPORT int32_t VC_CALL vc_event_connect_error(const vc_event* event);
    /* Chat events: the chat type byte (0 to 255); -1 otherwise. */
    VC_EXPORT int32_t VC_CALL vc_event_chat_type(const vc_event* event);
    /* Chat events: the message (UTF-8); null otherwise. */
    VC_EXPORT const char* VC_CALL vc_event_chat_message(const vc_event* event);
    /* Chat events: the sender's name (UTF-8); null otherwise. */
    VC_EXPORT const char* VC_CALL vc_event_chat_sender(const vc_event* event);
    /* Chat events: the sender's name flags (0 to 65535); 0 otherwise. */
    VC_EXPORT int32_t VC_CALL vc_event_chat_sender_flags(const vc_event* event);
    /* Sends a chat line of the given type (low 8 bits used), text in UTF-8: 0 handed to the
     * network; -1 null text or context; -5 no connection. Goes out during vc_event_get. */
    VC_EXPORT int32_t VC_CALL vc_send_chat(vc_context* context, int32_t type, const char* text);
    /* Sends a tell to the named player: results as vc_send_chat. */
    VC_EXPORT int32_t VC_CALL vc_send_chat_tell(vc_context* context, const char* name, const char* text);
    /* Player events: 1 entered the game, 2 left it; -1 otherwise. */
    VC_EXPORT int32_t VC_CALL vc_event_player_type(const vc_event* event);
    /* Player events: the player's name (UTF-8); null otherwise. */
    VC_EXPORT const char* VC_CALL vc_event_player_name(const vc_event* event);
    /* Player events: the name flags (0 to 65535); 0 otherwise. */
    VC_EXPORT int32_t VC_CALL vc_event_player_name_flags(const vc_event* event);

#ifdef __cplusplus
}
#endif

#endif
