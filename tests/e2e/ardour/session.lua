-- One step of the Ardour test, run by Ardour's headless Lua tool (ardour.sh
-- drives it; Ardour's own exporter makes the test's exports). The environment
-- names the step and what it works on:
--   VELATONE_ARDOUR_STEP      create, notes, set, reopen, or export (exports
--                             through the Lua tool, which only
--                             bench/ardour_crash_rates.sh uses, to compare)
--   VELATONE_ARDOUR_SESSION   the session folder; its name is the session's
--   VELATONE_ARDOUR_PLUGIN    lv2:URI, vst3:UID or control:URI (Ardour's own synth)
--   VELATONE_ARDOUR_SETTINGS  settings.txt: the values to set and expect
--   VELATONE_ARDOUR_EXPORTS   the export folder
--   VELATONE_ARDOUR_FIRST, VELATONE_ARDOUR_LAST   which exports the step writes
--
-- Progress goes to standard output, flushed at once, as lines that begin with
-- "velatone-ardour:". "velatone-ardour: done" means the step's work is on disk;
-- the tool may still crash while it shuts down, which is Ardour's own fault.

local step = os.getenv ("VELATONE_ARDOUR_STEP")
local session_dir = os.getenv ("VELATONE_ARDOUR_SESSION")
local session_name = session_dir:match ("([^/]+)/*$")
local plugin_kind, plugin_id = os.getenv ("VELATONE_ARDOUR_PLUGIN"):match ("^(%w+):(.+)$")
local track_name = "Keys"
local export_preset = "0d4c3e56-7a1f-4b0c-9c1e-5f0e1a7e2b11" -- velatone-test.preset

local function report (...)
	local words = {}
	for _, word in ipairs ({ ... }) do table.insert (words, tostring (word)) end
	print ("velatone-ardour: " .. table.concat (words, " "))
	io.stdout:flush ()
end

-- Lua errors end the tool with status 1, which the driver tells apart from a crash.
local function check (condition, message)
	if not condition then error (message, 2) end
end

local function read_settings ()
	local settings = {}
	for line in io.lines (os.getenv ("VELATONE_ARDOUR_SETTINGS")) do
		local id, name, value, normalised = line:match ("^([^#|]+)|([^|]+)|([^|]+)|([^|]+)$")
		if id then
			table.insert (settings, { id = id, name = name, value = tonumber (value), normalised = tonumber (normalised) })
		end
	end
	return settings
end

-- The plug-in's automation controls, by the name Ardour gives them: the LV2
-- parameters are "property-URI:id", the VST3 ones carry the parameter's name.
local function plugin_controls (session)
	local processor = session:route_by_name (track_name):nth_plugin (0)
	check (not processor:isnil (), "the track has no plug-in")
	local automatable = processor:to_automatable ()
	local controls = {}
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		controls[control:name ()] = control
	end
	return controls
end

local function control_for (controls, setting)
	if plugin_kind == "lv2" then
		return controls["property-" .. plugin_id .. ":" .. setting.id]
	end
	return controls[setting.name]
end

-- What a host sends and reads: plain values for LV2 properties, normalised
-- ones for VST3 parameters.
local function host_value (setting)
	return plugin_kind == "lv2" and setting.value or setting.normalised
end

-- Ardour opens a session whose plug-in it cannot load all the same, without it.
local function check_plugin (session)
	local insert = session:route_by_name (track_name):nth_plugin (0):to_insert ()
	check (not insert:isnil () and insert:plugin (0):unique_id () == plugin_id,
		"Ardour did not load the plug-in " .. plugin_id)
end

local function set_values (session)
	if plugin_kind == "control" then return end
	local controls = plugin_controls (session)
	for _, setting in ipairs (read_settings ()) do
		local control = control_for (controls, setting)
		check (control, "Ardour shows no control for " .. setting.id)
		control:set_value (host_value (setting), PBD.GroupControlDisposition.NoGroup)
	end
	report ("set", #read_settings (), "values")
end

-- The plug-in runs for a few of the engine's cycles: it takes the values that
-- Ardour sends it and tells Ardour its own.
local function run_plugin ()
	ARDOUR.LuaAPI.wait_for_process_callback (16, 5000)
end

-- What Ardour's controls show. Ardour asks a VST3 plug-in for its values. An
-- LV2 plug-in's properties (the form JUCE gives its parameters) Ardour's
-- control shows only as Ardour itself last set them: it neither saves that
-- value in the session nor takes the values the plug-in sends, which it keeps
-- apart for its plug-in windows. So LV2 values are checked here only where
-- Ardour set them, and after reopening in the saved state and the exports.
local function check_values (session, when, after_reopening)
	if plugin_kind == "control" then return end
	if plugin_kind == "lv2" and after_reopening then return end
	local controls = plugin_controls (session)
	for _, setting in ipairs (read_settings ()) do
		local control = control_for (controls, setting)
		check (control, "Ardour shows no control for " .. setting.id)
		local value = control:get_value ()
		local expected = host_value (setting)
		check (math.abs (value - expected) < 1e-4 * math.max (1, math.abs (expected)),
			string.format ("%s: Ardour shows %s = %.6f, expected %.6f", when, setting.name, value, expected))
	end
	report ("values as set", when)
end

local function save (session)
	check (session:save_state ("", false, false, false, false, false) == 0, "Ardour could not save the session")
	report ("saved")
end

local function export (session, index)
	local folder = os.getenv ("VELATONE_ARDOUR_EXPORTS") .. "/export-" .. index
	local job = session:simple_export ()
	check (job:set_preset (export_preset), "Ardour has no export preset " .. export_preset)
	job:set_folder (folder)
	check (job:run_export (), "export " .. index .. " failed")
	-- Released while the session lives: collected during the session's own
	-- teardown, Ardour's export manager would serialise into a session half gone.
	job = nil
	collectgarbage ()
	report ("exported", index)
end

AudioEngine:set_backend ("None (Dummy)", "", "")

if step == "create" then
	local session = create_session (session_dir, session_name, 48000)
	check (session, "Ardour could not create a session in " .. session_dir)
	local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
	local stereo = ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2)
	local tracks = session:new_midi_track (midi, stereo, true, ARDOUR.PluginInfo (), nil, nil, 1, track_name,
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	check (tracks:size () == 1, "Ardour could not add a MIDI track")
	local types = { lv2 = ARDOUR.PluginType.LV2, control = ARDOUR.PluginType.LV2, vst3 = ARDOUR.PluginType.VST3 }
	local plugin = ARDOUR.LuaAPI.new_plugin (session, plugin_id, types[plugin_kind], "")
	check (not plugin:isnil (), "Ardour found no " .. plugin_kind .. " plug-in " .. plugin_id)
	check (tracks:front ():add_processor_by_index (plugin, 0, nil, true), "Ardour could not add the plug-in")
	-- Ardour connects a new track to the master bus from another thread, and
	-- the headless tool now and then saves before it has: the session would
	-- export silence. The connections are made here, so they are always saved.
	local outputs = tracks:front ():output ()
	local master = session:master_out ():input ()
	for channel = 0, 1 do
		outputs:connect (outputs:audio (channel), master:audio (channel):name (), nil)
		check (outputs:audio (channel):connected_to (master:audio (channel):name ()),
			"Ardour could not connect the track to the master bus")
	end
	save (session)
else
	local session = load_session (session_dir, session_name)
	check (session, "Ardour could not open the session in " .. session_dir)
	check_plugin (session)

	if step == "notes" then
		-- The region was written into the session file empty: Ardour's Lua
		-- interface cannot create one, but it can edit its notes.
		local regions = session:route_by_name (track_name):to_track ():playlist ():region_list ():table ()
		check (#regions == 1, "the track should hold one region, it holds " .. #regions)
		local model = regions[1]:to_midiregion ():model ()
		local command = model:new_note_diff_command ("keys")
		-- 1, 5, 9 and # above the base note: half a beat each, one per beat.
		for i, note in ipairs ({ 60, 65, 70, 74 }) do
			command:add (ARDOUR.LuaAPI.new_noteptr (0, Temporal.Beats (i - 1, 0), Temporal.Beats (0, 960), note, 100))
		end
		model:apply_command (session, command)
		check (ARDOUR.LuaAPI.note_list (model):size () == 4, "the region did not take the notes")
		save (session)
	elseif step == "set" then
		set_values (session)
		-- A save before the plug-in has run could store its state without them.
		run_plugin ()
		check_values (session, "after setting them")
		save (session)
	elseif step == "reopen" then
		run_plugin ()
		check_values (session, "after reopening", true)
		save (session)
	elseif step == "export" then
		for index = tonumber (os.getenv ("VELATONE_ARDOUR_FIRST")), tonumber (os.getenv ("VELATONE_ARDOUR_LAST")) do
			export (session, index)
		end
	else
		error ("unknown step " .. tostring (step))
	end
end

report ("done")
close_session ()
