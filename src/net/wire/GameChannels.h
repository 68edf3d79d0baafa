/*
 * These constants name the one byte that follows the length field of a frame and tells the
 * receiver how to read the payload. NetConnection passes it to the packet callback as it stands
 * and charges received bytes and callback time to it. Numbers are unique within one direction but
 * not across both: 8 is kChannelCreatureDeath from the server and kChannelAttack from the client,
 * so code that handles a channel must know the direction first. Both ends must agree on the
 * values, so renumbering one changes the protocol.
 */
#pragma once
// The channels of the game protocol, one name per channel and direction. Many numbers carry one
// thing from the server and another from the client (4 is the online-player table one way and
// the position report the other), so each direction has its own names. A "Scrambled" channel
// carries its payload scrambled; most of them then hold exactly the payload of their plain twin.

#include <cstdint>

namespace Corvanth
{

// From the server to the client.
inline constexpr std::uint8_t kChannelTextLine = 1;
// Shares 2 with kChannelCharacterLogin, so only the direction tells the two apart.
inline constexpr std::uint8_t kChannelCharacterLoginReply = 2;
inline constexpr std::uint8_t kChannelPlayerLeft = 3;
inline constexpr std::uint8_t kChannelOnlinePlayers = 4;
// The scrambled counterpart by name is 72; nothing in the numbers links the two.
inline constexpr std::uint8_t kChannelVitals = 5;
inline constexpr std::uint8_t kChannelCreatureRecords = 6;
// Its scrambled counterpart by name is 94, a number the client uses for kChannelGmUploadEnd.
inline constexpr std::uint8_t kChannelCreatureDeath = 8;
inline constexpr std::uint8_t kChannelLight = 9;
inline constexpr std::uint8_t kChannelRemoveObject = 10;
inline constexpr std::uint8_t kChannelPlayerDeath = 12;
inline constexpr std::uint8_t kChannelStats = 13;
inline constexpr std::uint8_t kChannelSpellList = 17;
inline constexpr std::uint8_t kChannelProjectiles = 18;
inline constexpr std::uint8_t kChannelCellEffects = 21;
inline constexpr std::uint8_t kChannelSkillList = 22;
inline constexpr std::uint8_t kChannelPlayerSpeech = 23;
inline constexpr std::uint8_t kChannelMapChange = 24;
inline constexpr std::uint8_t kChannelCreatureAttacks = 27;
// The scrambled counterpart by name is 199, far from the other scrambled numbers, so no numeric
// range can stand for "scrambled".
inline constexpr std::uint8_t kChannelCreatureSpeech = 28;
inline constexpr std::uint8_t kChannelSkill = 29;
inline constexpr std::uint8_t kChannelExperience = 33;
inline constexpr std::uint8_t kChannelShake = 34;
inline constexpr std::uint8_t kChannelParty = 37;
inline constexpr std::uint8_t kChannelContainer = 38;
inline constexpr std::uint8_t kChannelStatusMessage = 42;
inline constexpr std::uint8_t kChannelPlayerAttacks = 44;
inline constexpr std::uint8_t kChannelSpawnRecord = 45;
inline constexpr std::uint8_t kChannelHouses = 47;
inline constexpr std::uint8_t kChannelPartyAccepting = 48;
inline constexpr std::uint8_t kChannelItemList = 49;
// 55, 56 and 57 are used in both directions for unrelated things; from the client they are an
// appearance request, a dialogue answer and a shop purchase.
inline constexpr std::uint8_t kChannelPositionEffect = 55;
inline constexpr std::uint8_t kChannelWhoList = 56;
inline constexpr std::uint8_t kChannelTrade = 57;
// The negotiation channels do not follow numeric order: by name the challenge is 82, the client's
// answer 50 and the completion 63.
inline constexpr std::uint8_t kChannelNegotiationComplete = 63;
inline constexpr std::uint8_t kChannelServerMessage = 65;
// No plain counterpart is listed for this one. The name does not switch scrambling on either:
// NetConnection::SendFrame takes that as a separate argument, and DeliverFrames passes payloads on
// still scrambled.
inline constexpr std::uint8_t kChannelEmoteScrambled = 68;
inline constexpr std::uint8_t kChannelGuildReply = 69;
// Shares 71 with the client's kChannelOwnEquipmentRequest, which is not marked as scrambled.
inline constexpr std::uint8_t kChannelEquipmentScrambled = 71;
inline constexpr std::uint8_t kChannelVitalsScrambled = 72;
inline constexpr std::uint8_t kChannelPlayerStatusScrambled = 73;
inline constexpr std::uint8_t kChannelFullPlayerUpdateScrambled = 74;
inline constexpr std::uint8_t kChannelMapChangeScrambled = 75;
// Pairs by name with kChannelNpcScriptLoad, 54 from the client; the save reply is 89 and pairs
// with 53.
inline constexpr std::uint8_t kChannelNpcScriptLoadReply = 76;
inline constexpr std::uint8_t kChannelCreatureAppearance = 77;
inline constexpr std::uint8_t kChannelNpcDialogueScrambled = 78;
inline constexpr std::uint8_t kChannelNpcShopScrambled = 79;
inline constexpr std::uint8_t kChannelWeather = 80;
inline constexpr std::uint8_t kChannelGmTag = 81;
inline constexpr std::uint8_t kChannelNegotiationChallenge = 82;
inline constexpr std::uint8_t kChannelServerMessageScrambled = 83;
inline constexpr std::uint8_t kChannelCreatureRecordsScrambled = 84;
inline constexpr std::uint8_t kChannelMusic = 85;
// The matching request by name is 92, not 86.
inline constexpr std::uint8_t kChannelMapSector = 86;
inline constexpr std::uint8_t kChannelNotice = 88;
inline constexpr std::uint8_t kChannelNpcScriptSaveReply = 89;
inline constexpr std::uint8_t kChannelCellChangeConfirmedScrambled = 91;
// 93, 94 and 95 are scrambled game events from the server, but the three steps of a GM upload from
// the client.
inline constexpr std::uint8_t kChannelProjectilesScrambled = 93;
inline constexpr std::uint8_t kChannelCreatureDeathScrambled = 94;
inline constexpr std::uint8_t kChannelCreatureAttacksScrambled = 95;
inline constexpr std::uint8_t kChannelGmUploadReply = 97;
inline constexpr std::uint8_t kChannelFeatureReply = 100;
// The matching request by name is 99, whereas kChannelFeatureReply shares 100 with its request.
inline constexpr std::uint8_t kChannelAccountReply = 101;
inline constexpr std::uint8_t kChannelPlantsScrambled = 104;
inline constexpr std::uint8_t kChannelRemovePlantsScrambled = 105;
// A second player-left channel beside kChannelPlayerLeft (3); a receiver can tell the two cases
// apart by the number alone.
inline constexpr std::uint8_t kChannelPlayerLeftDeparted = 108;
inline constexpr std::uint8_t kChannelClock = 111;
inline constexpr std::uint8_t kChannelCreatureEffectScrambled = 137;
inline constexpr std::uint8_t kChannelSound = 140;
// From the client 141 is kChannelTargetAnswer, which pairs by name with kChannelTargetPrompt
// (183).
inline constexpr std::uint8_t kChannelObjects = 141;
inline constexpr std::uint8_t kChannelObjectsDropped = 142;
inline constexpr std::uint8_t kChannelObjectsSliding = 143;
inline constexpr std::uint8_t kChannelInventory = 150;
inline constexpr std::uint8_t kChannelLocationSignal = 151;
inline constexpr std::uint8_t kChannelServerSignal = 155;
inline constexpr std::uint8_t kChannelFirewalls = 156;
inline constexpr std::uint8_t kChannelEndFirewalls = 157;
inline constexpr std::uint8_t kChannelPlayerTakesDamage = 160;
inline constexpr std::uint8_t kChannelCreatureTakesDamage = 161;
inline constexpr std::uint8_t kChannelCreatureBattleCry = 162;
// The client's religion channel has another number, 170, and carries GM operations as well.
inline constexpr std::uint8_t kChannelReligion = 166;
inline constexpr std::uint8_t kChannelSway = 171;
inline constexpr std::uint8_t kChannelDamageRange = 181;
inline constexpr std::uint8_t kChannelCitizenTag = 182;
inline constexpr std::uint8_t kChannelTargetPrompt = 183;
inline constexpr std::uint8_t kChannelSectorNameScrambled = 184;
inline constexpr std::uint8_t kChannelSafe = 186;
inline constexpr std::uint8_t kChannelParticles = 194;
inline constexpr std::uint8_t kChannelCreatureSpeechScrambled = 199;
// The highest number in use; the channel field is one byte, so 255 is the limit for new ones.
inline constexpr std::uint8_t kChannelCombatMessage = 247;

// From the client to the server.
inline constexpr std::uint8_t kChannelChatLine = 1;
inline constexpr std::uint8_t kChannelCharacterLogin = 2;
inline constexpr std::uint8_t kChannelCharacterCreation = 3;
inline constexpr std::uint8_t kChannelPositionReport = 4;
inline constexpr std::uint8_t kChannelAttack = 8; // a player target, or a ranged attack at a cell
inline constexpr std::uint8_t kChannelAttackCreature = 10;
inline constexpr std::uint8_t kChannelItemCommand = 11;
inline constexpr std::uint8_t kChannelRaiseStat = 12;
inline constexpr std::uint8_t kChannelCastSpell = 15;
inline constexpr std::uint8_t kChannelUseSkill = 16; // trading and copying are skills too
inline constexpr std::uint8_t kChannelContainerCommand = 17;
inline constexpr std::uint8_t kChannelCommand = 21;
inline constexpr std::uint8_t kChannelKeepAlive = 22;
inline constexpr std::uint8_t kChannelSpawnRequest = 28;
inline constexpr std::uint8_t kChannelSpawnSave = 29;
// On and off have a channel each, so the number itself carries the new state.
inline constexpr std::uint8_t kChannelRunOn = 30;
inline constexpr std::uint8_t kChannelRunOff = 31;
inline constexpr std::uint8_t kChannelPlayerDetails = 32;
inline constexpr std::uint8_t kChannelItemToContainer = 39;
inline constexpr std::uint8_t kChannelConverse = 46;
inline constexpr std::uint8_t kChannelNegotiationAnswer = 50;
// The reply by name is kChannelFullPlayerUpdateScrambled (74), which has no plain form here.
inline constexpr std::uint8_t kChannelFullPlayerUpdateRequest = 51;
inline constexpr std::uint8_t kChannelNpcScriptSave = 53;
inline constexpr std::uint8_t kChannelNpcScriptLoad = 54;
inline constexpr std::uint8_t kChannelCreatureAppearanceRequest = 55;
inline constexpr std::uint8_t kChannelNpcDialogueAnswer = 56;
inline constexpr std::uint8_t kChannelNpcShopBuy = 57;
// The confirmation by name comes back scrambled on 91.
inline constexpr std::uint8_t kChannelCellChange = 59;
inline constexpr std::uint8_t kChannelGuildRequest = 69;
inline constexpr std::uint8_t kChannelOwnEquipmentRequest = 71;
inline constexpr std::uint8_t kChannelMapSectorRequest = 92;
// Data is 93, end 94 and start 95, so the numeric order is not the order of an upload.
inline constexpr std::uint8_t kChannelGmUploadData = 93;
inline constexpr std::uint8_t kChannelGmUploadEnd = 94;
inline constexpr std::uint8_t kChannelGmUploadStart = 95;
inline constexpr std::uint8_t kChannelAccountRequest = 99;
inline constexpr std::uint8_t kChannelFeatureRequest = 100;
inline constexpr std::uint8_t kChannelTargetAnswer = 141;
inline constexpr std::uint8_t kChannelReligionRequest = 170; // also the GM operations
inline constexpr std::uint8_t kChannelSafeRequest = 186;

} // namespace Corvanth
