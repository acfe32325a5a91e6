/*
 * Declares the juce::Identifier constants for the state tree's property names and child types.
 * Being inline variables, each constant is one object shared by every translation unit that
 * includes the header. Each constant's text is its own name, except KNOB_22, whose text is the
 * digits "22".
 */
#pragma once

#include <juce_core/juce_core.h>

// The names of the shared state tree's root properties and child types. Every
// class names them only through these constants; "COMP_R", "presetName" and
// "meterImageNumber" are the only property names written as literals.
namespace StateIdentifiers
{
    inline const juce::Identifier PORT                         { "PORT" };
    inline const juce::Identifier METER_IMAGE_INDEX            { "METER_IMAGE_INDEX" };
    inline const juce::Identifier NUM_METER_IMAGES             { "NUM_METER_IMAGES" };
    inline const juce::Identifier KNOB_RESOLUTION              { "KNOB_RESOLUTION" };
    inline const juce::Identifier BRIGHTNESS_SCREEN_LED        { "BRIGHTNESS_SCREEN_LED" };
    inline const juce::Identifier BALANCE                      { "BALANCE" };
    inline const juce::Identifier LIMIT_FPS                    { "LIMIT_FPS" };
    inline const juce::Identifier PLUGIN_SIZE                  { "PLUGIN_SIZE" };
    inline const juce::Identifier DUAL_MONO                    { "DUAL_MONO" };
    inline const juce::Identifier PROTOOLS_IGNORE              { "PROTOOLS_IGNORE" };
    inline const juce::Identifier TCP_QUIT                     { "TCP_QUIT" };
    inline const juce::Identifier TCP_EXIT                     { "TCP_EXIT" };
    inline const juce::Identifier SLAVE_CONNECTED_IP           { "SLAVE_CONNECTED_IP" };
    inline const juce::Identifier BROADCAST                    { "BROADCAST" };
    inline const juce::Identifier BROADCAST_DOWN               { "BROADCAST_DOWN" };
    inline const juce::Identifier DEVICE_NAME                  { "DEVICE_NAME" };
    inline const juce::Identifier DEVICE_FINDER                { "DEVICE_FINDER" };
    // The UDP receiver listens for changes to this and DEVICE_IP. With a non-empty address and a
    // port above zero it starts its thread, or restarts it on a new port. A new address on the
    // same port only reports the old unit as stopped. With either one missing it stops the thread.
    // A datagram is accepted only when its sender's address equals the DEVICE_IP text exactly.
    inline const juce::Identifier DEVICE_PORT                  { "DEVICE_PORT" };
    inline const juce::Identifier DEVICE_IP                    { "DEVICE_IP" };
    inline const juce::Identifier DEVICE_IP_LIST               { "DEVICE_IP_LIST" };
    inline const juce::Identifier DEVICE_COUNT                 { "DEVICE_COUNT" };
    inline const juce::Identifier DEVICE_CHECKER               { "DEVICE_CHECKER" };
    inline const juce::Identifier DEVICE_FINDER_RESULT         { "DEVICE_FINDER_RESULT" };
    inline const juce::Identifier DEVICE_FINDER_SEARCHING      { "DEVICE_FINDER_SEARCHING" };
    inline const juce::Identifier DEVICE_VRN_TYPE              { "DEVICE_VRN_TYPE" };
    inline const juce::Identifier DNAME_ARRAY                  { "DNAME_ARRAY" };
    inline const juce::Identifier DNAME_ITEM                   { "DNAME_ITEM" };
    inline const juce::Identifier CONNECTION                   { "CONNECTION" };
    inline const juce::Identifier EXIT_LOAD_AND_SAFE           { "EXIT_LOAD_AND_SAFE" };
    inline const juce::Identifier SERVER                       { "SERVER" };
    inline const juce::Identifier SLAVE_INDEX                  { "SLAVE_INDEX" };
    inline const juce::Identifier IMAGE_PATH                   { "IMAGE_PATH" };
    inline const juce::Identifier APPDATA_PATH                 { "APPDATA_PATH" };
    inline const juce::Identifier IP_LOADED                    { "IP_LOADED" };
    inline const juce::Identifier KONNEKTOR_SKALE              { "KONNEKTOR_SKALE" };
    inline const juce::Identifier IMAGE_LEVEL                  { "IMAGE_LEVEL" };
    inline const juce::Identifier IMAGE_STATE                  { "IMAGE_STATE" };
    inline const juce::Identifier PLUGIN_HEIGHT                { "PLUGIN_HEIGHT" };
    inline const juce::Identifier PLUGIN_WIDTH                 { "PLUGIN_WIDTH" };
    inline const juce::Identifier BACKGROUND_COLOUR            { "BACKGROUND_COLOUR" };
    inline const juce::Identifier FRAME_COLOUR                 { "FRAME_COLOUR" };
    inline const juce::Identifier SERIAL                       { "SERIAL" };
    inline const juce::Identifier SERIAL_ARRAY                 { "SERIAL_ARRAY" };
    inline const juce::Identifier SERIAL_ARRAY_ITEM            { "SERIAL_ARRAY_ITEM" };
    inline const juce::Identifier SERIAL_ALERT_WRONG_SERIAL    { "SERIAL_ALERT_WRONG_SERIAL" };
    inline const juce::Identifier TOGGLE_KONNEKTOR_SKALE       { "TOGGLE_KONNEKTOR_SKALE" };
    inline const juce::Identifier KNOB_SOLUTION_TOGGLE         { "KNOB_SOLUTION_TOGGLE" };
    inline const juce::Identifier IN_SEND_SEQUENCE             { "IN_SEND_SEQUENCE" };
    inline const juce::Identifier SEARCHING_DEVICE_NUMBER      { "SEARCHING_DEVICE_NUMBER" };
    inline const juce::Identifier PLUGIN_COUNT                 { "PLUGIN_COUNT" };
    inline const juce::Identifier BYPASS                       { "BYPASS" };
    inline const juce::Identifier AUTOGAIN                     { "AUTOGAIN" };
    // The UDP receiver sets this to false when it is constructed, whatever value the loaded state
    // held.
    inline const juce::Identifier MANUAL_OVERRIDE              { "MANUAL_OVERRIDE" };
    inline const juce::Identifier INITIALIZED                  { "INITIALIZED" };
    inline const juce::Identifier COMP                         { "COMP" };
    // The text is the knob's id in the form the knob sender writes it (juce::String of the id),
    // not the constant's name. Knob ids run from 0 to 22, so this is the last of them.
    inline const juce::Identifier KNOB_22                      { "22" };
    inline const juce::Identifier PLUGIN_INIT                  { "PLUGIN_INIT" };
    inline const juce::Identifier MOUSE_DRAG                   { "MOUSE_DRAG" };
    // The receiver posts this to the message thread together with UDP_CONNECTION_REASON, only when
    // its connected flag actually flips. Reasons include "Receiving data", "Heartbeat timeout",
    // "Waiting for data" and "Stopped".
    inline const juce::Identifier UDP_CONNECTED                { "UDP_CONNECTED" };
    inline const juce::Identifier UDP_JSON_DATA                { "UDP_JSON_DATA" };
    inline const juce::Identifier UDP_CONNECTION_REASON        { "UDP_CONNECTION_REASON" };
    // The receiver binds this and UDP_JSON_DATA_COMP through juce::Value. Here it stores each
    // datagram's text up to its first "]]" plus a closing brace, and the comp property gets an
    // opening brace and the rest. Datagrams that arrive faster than the message thread runs
    // collapse, so only the latest waiting pair is stored.
    inline const juce::Identifier UDP_JSON_DATA_KNOBS          { "UDP_JSON_DATA_KNOBS" };
    inline const juce::Identifier UDP_JSON_DATA_COMP           { "UDP_JSON_DATA_COMP" };
    inline const juce::Identifier HTTP_PORT                    { "HTTP_PORT" };
} // namespace StateIdentifiers
