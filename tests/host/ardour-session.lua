-- Drives Ardour headless (ardour7-lua) with Tracewinder's VST3: TW_PHASE=create makes a session
-- with a track, the plug-in inserted and a side-chain input connected, runs the engine, checks
-- and changes the parameters and saves; TW_PHASE=load opens the saved session in a new process
-- and checks that the value survived. Prints "TW-OK <phase>" when every check passed.
local dir = assert(os.getenv("TW_SESSION_DIR"))
local phase = assert(os.getenv("TW_PHASE"))

local function near(a, b) return math.abs(a - b) <= 1e-4 * math.max(1, math.abs(b)) end

-- name, lower, upper, default (plain values, as Ardour shows them)
local expected = {
  { "Input Gain", 0.25118864, 3.9810719, 1.0 },
  { "Length", 1.0, 1000.0, 100.0 },
  { "Scale", 1.0, 100.0, 24.0 },
  { "Timing", 0.0, 1.0, 0.0 },
}

local function check_parameters(proc, changed_scale)
  local plug = proc:to_insert():plugin(0)
  assert(plug:parameter_count() == 4, "parameter count " .. plug:parameter_count())
  for i = 0, 3 do
    local e = expected[i + 1]
    local _, d = plug:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
    local label = plug:parameter_label(i)
    local value = ARDOUR.LuaAPI.get_processor_param(proc, i)
    print(string.format("PARAM %d %s [%g, %g] = %g", i, label, d[2].lower, d[2].upper, value))
    assert(label == e[1], "label " .. label)
    assert(near(d[2].lower, e[2]) and near(d[2].upper, e[3]), "range of " .. label)
    local want = (i == 2 and changed_scale) and changed_scale or e[4]
    assert(near(value, want), label .. " is " .. value .. ", expected " .. want)
  end
  plug = nil
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend and not backend:isnil(), "no dummy backend")

if phase == "create" then
  local s = create_session(dir, "tw", 48000)
  assert(s, "session not created")
  local t = s:new_audio_track(2, 2, nil, 1, "Scope", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true):front()
  local src = s:new_audio_track(2, 2, nil, 1, "Source", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true):front()
  local p = ARDOUR.LuaAPI.new_plugin(s, "Tracewinder", ARDOUR.PluginType.VST3, "")
  assert(not p:isnil(), "plug-in not found (scanner cache missing?)")
  assert(t:add_processor_by_index(p, 0, nil, true) == 0, "insert failed")
  assert(t:add_sidechain(p), "no side-chain")
  local pi = p:to_insert()
  local sc = pi:sidechain_input()
  print("SIDECHAIN ports " .. sc:n_ports():n_audio() .. ", plug-in inputs " ..
        pi:natural_input_streams():n_audio())
  assert(sc:n_ports():n_audio() == 10, "side-chain ports")
  assert(sc:audio(0):connect(src:output():audio(0):name()) == 0, "connect")
  assert(sc:audio(0):connected(), "side-chain not connected")
  check_parameters(p, nil)

  s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(3000000)
  local pos = s:transport_sample()
  print("ENGINE rolled to sample " .. pos)
  assert(pos > 48000, "the engine did not run")
  s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(200000)

  assert(ARDOUR.LuaAPI.set_processor_param(p, 2, 7), "set Scale")
  check_parameters(p, 7)
  assert(s:save_state("", false, false, false, false, false) == 0, "save")
  sc = nil pi = nil p = nil t = nil src = nil
elseif phase == "load" then
  local s = load_session(dir, "tw")
  assert(s, "session not loaded")
  local r = s:route_by_name("Scope")
  assert(not r:isnil(), "track missing")
  local p = r:nth_plugin(0)
  assert(not p:isnil() and p:name() == "Tracewinder", "plug-in missing")
  assert(p:to_insert():has_sidechain(), "side-chain missing")
  check_parameters(p, 7)
  p = nil r = nil
end
collectgarbage()
print("TW-OK " .. phase)
close_session()
