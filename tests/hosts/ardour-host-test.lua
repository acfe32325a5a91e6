-- Runs inside ardour7-lua: loads our VST3 and VST2 into a track of a new
-- session on the dummy audio backend, lists what Ardour shows of their
-- parameters and sets one. Prints one line per finding for the shell script
-- to check; Ardour's own exit code says nothing about the plug-ins.

assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
AudioEngine:start(false)

local session = create_session(os.getenv("VRN_ARDOUR_SESSION"), "hosttest", 48000)
assert(session, "no session")

local tracks = session:new_audio_track(2, 2, nil, 1, "Zarnovik", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local route = tracks:front():to_route()

for _, format in ipairs({ { "VST3", ARDOUR.PluginType.VST3 }, { "VST2", ARDOUR.PluginType.LXVST } }) do
    local name, kind = format[1], format[2]
    local processor = ARDOUR.LuaAPI.new_plugin(session, "Zarnovikv2", kind, "")

    if processor:isnil() then
        print("MISSING " .. name)
    else
        route:add_processor_by_index(processor, 0, nil, true)
        local plugin = processor:to_insert():plugin(0)
        print("LOADED " .. name .. " " .. plugin:name())

        for i = 0, plugin:parameter_count() - 1 do
            local id, refs = plugin:nth_parameter(i, true)
            if refs[2] and plugin:parameter_is_input(id) then
                print("PARAM " .. name .. " " .. plugin:parameter_label(id))
            end
        end

        ARDOUR.LuaAPI.set_processor_param(processor, 0, 0.5)
        local value = ARDOUR.LuaAPI.get_processor_param(processor, 0, true)
        print(string.format("SET %s %.3f", name, value))
    end
end

close_session()
