-- One wrk connection is one viewer: it reloads the newest picture about once a second, with a
-- new query each time, as the viewer page does (NAME.jpg?t=MILLISECONDS). The pause varies a
-- little so that the viewers do not stay in step.
local reloads = 0
local threads = 0

function setup(thread)
    threads = threads + 1
    thread:set("number", threads)
end

function init(args)
    math.randomseed(os.time() * 100 + number)
end

function request()
    reloads = reloads + 1
    return wrk.format("GET", "/DedAzaZerImage1.jpg?t=" .. reloads)
end

function delay()
    return 900 + math.random(200)
end
