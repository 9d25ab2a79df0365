#!/usr/bin/env python3
"""Fills the English texts of the client's translation source.

Run after lupdate has refreshed ZynMonitor_en.ts from the sources.  Texts
the run log files, and the words the server's remote query classifies
those rows on, keep their source text: a remote centre finds the rows by
them whatever the interface's language.
"""
import sys
import xml.etree.ElementTree as ET

# (context, source) pairs a peer reads in Chinese: the server takes the
# text of a remote control and the answer "OK" as they are.  What the run
# log keeps is stored untranslated (CEventWords) and translated here only for
# showing.
KEPT = {
    ("CClientSocket", "OK"),
    ("COperatorCommands", "控制器远程控制"), ("qdlgSetPanel", "控制器远程控制"),
}

ENGLISH = {
    "工程文件第%1行无法读取，监控画面不完整，请退出系统并检查工程数据！":
        "Line %1 of the project file cannot be read: the screen is incomplete; leave the system and check the project data!",
    "未知类型事件": "Event of an unknown kind",
    "系统故障: 本机事件目录无法读取，事件按未知类型显示":
        "System fault: this client's event catalogue cannot be read; events are shown as of an unknown kind",
    "系统故障: 服务器无法读取事件目录，事件按未知类型显示":
        "System fault: the server cannot read its event catalogue; events are shown as of an unknown kind",
    "hh:mm:ss": "hh:mm:ss",
    "服务器系统日志无法写入，事件未被存储": "The server cannot write its system log: events are not being stored",
    "服务器恢复存储事件": "The server stores events again",
    "警告": "Warning", "是否确认退出系统?": "Leave the system?", "确定": "OK", "取消": "Cancel", "OK": "OK",
    "查询条件": "Query", "全部": "All", "查找": "Find", "控制器地址：": "Controller address:",
    "设备编码：": "Device code:", "设备信息列表": "Device list", "控制器号": "Controller", "设备编码": "Device code",
    "设备类型": "Device type", "设备描述": "Description", "图形分区": "Picture zone", "一次码": "Primary code",
    "制造商": "Maker", "有效期": "Valid until", "关闭": "Close", "图例设备说明": "Legend",
    "消防控制室图形显示装置系统软件": "Fire Control Room Graphic Display", "版本：": "Version:",
    "关于系统": "About", "当前值：": "Current value:", "正在读取，请稍后...": "Reading, please wait...",
    "启动": "Start", "停动": "Stop", "隔离": "Isolate", "释放": "Release", "提示": "Notice",
    "复位": "Reset", "消音": "Silence",
    "控制器%1 回路%2 地址%3": "Controller %1 loop %2 address %3", "(未定义)": " (undefined)",
    "未定义": "Undefined",
    "尝试次数过多，请%1秒后再试": "Too many attempts; try again in %1 s", "权限不够": "Not permitted",
    "用户名密码错误": "Wrong user name or password", "访问码": "access code",
    "用户名或密码错误": "Wrong user name or password", "登录超时": "Login timed out",
    "命令未执行：到达服务器时已过时，请重新操作":
        "Command not carried out: it reached the server too late; give it again",
    "命令未得到服务器确认，可能未执行": "The server did not confirm the command: it may not have been carried out",
    "%1：%2": "%1: %2",
    "服务器的事件记录不是本站上次所在的记录（换了服务器或恢复了数据库）：本站从其记录的末尾起补入服务器记录的事件":
        "The server's event record is not the one this station last followed (another server, or a database restored from a backup): the station fills its run log from where its record of that log ended",
    "本站停止运行期间服务器记录的%1条事件已补入运行日志":
        "%1 events the server logged while this station was not running were added to the run log",
    "已连接服务器，画面显示当前状态": "Connected to the server: the screen shows the current state",
    "断线期间服务器记录的%1条事件已补入运行日志":
        "%1 events the server logged while the link was down were added to the run log",
    "服务器的事件记录不是本站上次所在的记录（换了服务器或恢复了数据库）":
        "the server's event record is not the one this station last followed (another server, or a database restored from a backup)",
    "；": "; ", "控制器%1": "Controller %1",
    "其间发生火警并已结束，画面上不再显示：%1，详见运行日志":
        "a fire alarm began and ended meanwhile and is no longer on the screen: %1; see the run log",
    "其间发生%1起火警并已结束，画面上不再显示，首起：%2，详见运行日志":
        "%1 fire alarms began and ended meanwhile and are no longer on the screen, the first: %2; see the run log",
    "看过后点击此处，消息即消失": "Click here once read: the message goes",
    "（看过请点击此处）": " (click here once read)",
    "该账户已在另一台客户端登录，每台客户端需使用自己的账户":
        "This account is logged in at another station; each station needs its own account",
    "系统用户登录": "System user login", "切换系统用户": "Switch system user", "Form": "Form", "...": "...",
    "维保记录未能保存，请检查运行日志数据库！": "The maintenance record was not saved; check the run-log database!",
    "请输入设备编码": "Enter a device code", "设备编码:": "Device code:",
    "请输入正确的设备码": "Enter a valid device code",
    "消防控制室图形显示装置软件": "Fire Control Room Graphic Display",
    "消防控制室图形显示装置多系统软件": "Fire Control Room Graphic Display (several systems)",
    "图形显示装置系统软件运行中!": "The graphic display is already running!",
    "工程信息载入中...": "Loading the project...", "自动切换": "Auto switch", "显示设备属性": "Show device details",
    "锁定侧边栏": "Lock the side bar", "自动收起侧边栏": "Hide the side bar automatically",
    "工程底图缓存载入中...": "Loading the zone pictures...",
    "无法打开工程文件，请退出系统并检查工程数据！": "The project cannot be opened; leave the system and check the project data!",
    "……（共%1个）": "... (%1 in all)", "以下底图文件不存在：%1": "These zone pictures are missing: %1",
    "控制器：": "Controller:", "    状态：—|": "    State: —|", "主电状态：": "Mains:", "正常": "Normal",
    "备电状态：": "Standby power:", "自动状态：": "Automatic:", "手动状态：": "Manual:", "气体状态：": "Gas:",
    "首警": "First alarm", "序号": "No.", "实时曲线": "Live curve",
    "设备已不在工程中，曲线停止更新。": "The device is no longer in the project; the curve stops.",
    "远程连接设置": "Remote connection", "远程连接": "Remote connection", "允许连接": "Allow connection",
    "设置": "Set", "添加维保记录": "Add maintenance record", "维保记录 最多100个字符": "Maintenance record, at most 100 characters",
    "添加": "Add", "退出": "Leave", "维保信息最多100个字符！": "At most 100 characters!",
    "维保信息不可为空！": "The record must not be empty!", "Local": "Local", "LocalLocal": "LocalLocal",
    "值班用户管理": "Duty users", "用户名": "User name", "密码": "Password", "确认密码": "Confirm password",
    "用户类型": "User type", "用户名称": "User name", "类型": "Type", "编辑": "Edit", "删除": "Delete",
    "保存": "Save", "注意": "Attention", "请选择有效行！": "Select a row!", "错误": "Error",
    "用户列表无法保存到config.ini！": "The user list cannot be saved to config.ini!",
    "该用户名占用，请选择其他用户！": "The user name is taken; choose another!",
    "用户名和密码只能由字母、数字、空格和_#$%^&*()组成，不可为空！":
        "User name and password may hold letters, digits, blanks and _#$%^&*() only, and must not be empty!",
    "用户添加成功!": "User added!", "密码修改成功!": "Password changed!",
    "两次输入密码不一致，请重新检查输入!": "The two passwords differ; check them again!",
    "是否确认删除用户?": "Delete the user?", "用户删除成功!": "User deleted!", "多线制": "Multi-line",
    "查看": "View", "快速查看": "Quick view", "系统：": "System:", "回路号：": "Loop:", "图形分区：": "Picture zone:",
    "设备类型：": "Device type:", "Please enter 10 device code!": "Please enter 10 device code!",
    "输入的设备编码不存在，请重新输入！": "No device has this code; enter it again!",
    "设备编码不存在，请重新打开！": "No device has this code; open it again!", "用户登录": "User login",
    "   用户信息": "   User", "服务器地址：": "Server address:", "用户名：": "User name:", "登录密码：": "Password:",
    "注销": "Log out", "值班用户切换": "Switch duty user", "用户权限确认": "Confirm rights",
    "登录用户名不可为空，请重新输入！": "The user name must not be empty; enter it again!", "超量程": "Over range",
    "直控盘号：": "Direct panel:", "分区号：": "Zone:", "一次码：": "Primary code:", "描述：": "Description:",
    "设备状态：": "Device state:", "报警值：": "Alarm value:", "实时值：": "Live value:", "详细信息": "Details",
    "(首警分区)": "(first alarm zone)", "系统操作": "System", "图例说明": "Legend", "设备信息": "Devices",
    "维保记录": "Maintenance record", "切换用户": "Switch user", "用户管理": "Users", "控制器对时": "Set controller time",
    "设置控制器": "Controller commands", "日志查询": "Run log", "重新登录": "Log in again",
    "进入调试模式": "Debug mode", "退出系统": "Exit", "首警信息-无": "First alarm - none", "通讯": "Links",
    "远程": "Remote", "控制器未复位，请在控制器上复位": "The controller is not reset; reset it at the controller",
    "报警声音无法播放，报警时将没有声音": "Alarm sounds cannot be played; alarms will be silent",
    " 类型:": " Type:", " 位置:": " Location:", "首警信息-": "First alarm - ",
    "Last Alarm infomation-": "Last alarm - ", "控制器对时成功": "Controller time set",
    "控制器通讯状态未知": "Controller links unknown", "返回监控模式": "Monitoring mode", "查找设备": "Find device",
    "曲线": "Curve", "缩放": "Zoom", "监控页面中没有设备:%1": "No device %1 on the monitoring pictures",
    "系统消息：控制器通讯状态未知": "System message: controller links unknown", "缩放：100%": "Zoom: 100%",
    "当前平面：": "Current picture:", "报警平面：": "Alarm picture:", "当前系统用户：": "System user:",
    "未登录": "Not logged in", "当前值班用户：": "Duty user:", "yyyy-MM-dd hh:mm:ss": "yyyy-MM-dd hh:mm:ss",
    "系统消息：": "System message:", "Panel Setup": "Panel Setup", "内码": "Device", "到": "to",
    "确 定": "OK", "取 消": "Cancel", "控制器编号": "Controller", "命令": "Command", "设备区码": "Zone code",
    "控制器编号不正确": "Wrong controller number",
    "控制器编号应为不大于255的正整数!": "The controller number is a whole number up to 255!",
    "区码不正确": "Wrong zone code", "区码应为数字!": "The zone code is digits!", "内码不正确": "Wrong device number",
    "内码应为数字!": "The device number is digits!",
    "命令的设备编码或文字过长，未发送！": "The command's device code or text is too long; not sent!",
    # The run-log window.
    "运行日志": "Run log", "查询统计": "Query", "日志类型：": "Log type:", "子系统：": "Subsystem:",
    "起始时间：": "From:", "终止时间：": "To:", "打印": "Print", "导出": "Export",
    "打印记录不应该为空或者大于2000": "Print between 1 and 2000 rows",
    "导出文件记录不应该为空或者大于2000": "Export between 1 and 2000 rows",
    "打印信息准备中...": "Preparing the print...", "无法写入文件：%1": "Cannot write the file: %1",
    "事件": "Kind", "时间": "Time", "内容": "Content", "控制器": "Controller", "用户": "User", "子系统": "Subsystem",
    # The event lists.
    "控制器地址": "Controller", "状态": "State", "位置": "Location", "至": " to ",
    "隐藏信息显示区域": "Hide the event area", "放大信息显示区域": "Enlarge the event area",
    # What the run log keeps in Chinese, shown in English: kinds, contents
    # and the shipped event catalogue's names.
    "控制器事件": "Controller event", "系统事件": "System event", "对时": "Set time", "取消屏蔽": "Enable",
    "系统开机": "System started", "系统退出": "System left", "系统关机": "System shut down",
    "用户切换": "Duty user switched", "用户点击复位按钮": "Reset pressed", "用户点击消音按钮": "Silence pressed",
    "用户点击对时按钮": "Set time pressed", "用户点击进入调试模式": "Debug mode entered",
    "对时命令已发送": "Time set sent to the controllers",
    "对时命令已发送，串口控制器在下一次巡检应答时取得服务器时间":
        "Time set sent; serial controllers take the server's time with the answer to their next poll",
    "对时命令未发送：本站未登录服务器": "Time set not sent: this station is not logged in to the server",
    "复位命令未发送：本站未登录服务器": "Reset not sent: this station is not logged in to the server",
    "本站与服务器失去联系：画面上的事件不是现场的当前状态，新的火警不会显示":
        "This station has lost the server: the events shown are not the site's current state, and a new fire will not appear",
    "本站未登录服务器：不能显示事件，请重新登录":
        "This station is not logged in to the server: it cannot show events; log in again",
    "已恢复与服务器的连接，画面显示当前状态": "The server is back: the screen shows the current state",
    "服务器拒绝本站登录": "The server refused this station's login",
    "服务器拒绝了本站的登录（密码已更改或账户已删除），请重新登录":
        "The server refused this station's login (password changed or account deleted); log in again",
    "导出运行日志": "Export the run log",
    "用户点击返回监控模式": "Monitoring mode entered", "编码:%1": "Code:%1",
    "控制器:%1 设备事件:%2 编码:%3 类型:%4 备注:%5": "Controller:%1 Event:%2 Code:%3 Type:%4 Note:%5",
    "用户进行远程控制 设备:%1 - %2 设备类型:%3": "Remote control of devices %1 - %2, device type %3",
    "远程通讯关闭": "Remote link off",
    "设备事件": "Device events", "火警": "Fire", "火警恢复": "Fire restored", "预警": "Pre-alarm",
    "预警恢复": "Pre-alarm restored", "实时值": "Live value", "监管": "Supervision",
    "监管恢复": "Supervision restored", "停止": "Stopped", "反馈": "Feedback", "反馈撤销": "Feedback withdrawn",
    "请求": "Request", "请求撤销": "Request withdrawn", "故障": "Fault", "故障恢复": "Fault restored",
    "设备恢复正常": "Device normal again", "回路短路": "Loop short circuit", "回路开路": "Loop open circuit",
    "设备离线": "Device offline", "设备类型不符": "Wrong device type", "地址重复": "Duplicate address",
    "探测器污染": "Detector dirty", "输入线路故障": "Input line fault", "输出线路故障": "Output line fault",
    "模块电源故障": "Module power fault", "警报器线路故障": "Sounder line fault",
    "设备内部故障": "Device internal fault", "回路板通讯故障": "Loop card link fault",
    "回路板电源故障": "Loop card power fault", "设备底座脱落": "Device off its base",
    "回路接地故障": "Loop earth fault", "回路过流": "Loop overcurrent", "回路板存储器故障": "Loop card memory fault",
    "回路板未登记": "Loop card not registered", "回路板类型不符": "Wrong loop card type",
    "回路短路恢复": "Loop short circuit restored", "回路开路恢复": "Loop open circuit restored",
    "设备离线恢复": "Device online again", "设备类型不符恢复": "Device type restored",
    "地址重复恢复": "Duplicate address restored", "探测器污染恢复": "Detector clean again",
    "输入线路故障恢复": "Input line restored", "输出线路故障恢复": "Output line restored",
    "模块电源故障恢复": "Module power restored", "警报器线路故障恢复": "Sounder line restored",
    "设备内部故障恢复": "Device internal fault restored", "回路板通讯故障恢复": "Loop card link restored",
    "回路板电源故障恢复": "Loop card power restored", "设备底座脱落恢复": "Device on its base again",
    "回路接地故障恢复": "Loop earth fault restored", "回路过流恢复": "Loop overcurrent restored",
    "回路板存储器故障恢复": "Loop card memory restored", "回路板未登记恢复": "Loop card registered",
    "回路板类型不符恢复": "Loop card type restored", "屏蔽": "Disabled", "屏蔽解除": "Enabled again",
    "控制器关机": "Controller off", "控制器开机": "Controller on", "控制器复位": "Controller reset",
    "主电故障": "Mains fault", "主电正常": "Mains normal", "备电故障": "Standby power fault",
    "备电正常": "Standby power normal", "控制器消音": "Controller silenced",
    "控制器通讯故障": "Controller link fault", "控制器通讯正常": "Controller link normal",
    "网络通讯故障": "Network link fault", "网络通讯正常": "Network link normal",
    "远程通讯故障": "Remote link fault", "远程通讯正常": "Remote link normal",
    "控制器自检": "Controller self-test", "手动允许": "Manual allowed", "自动允许": "Automatic allowed",
    "喷洒允许": "Spraying allowed", "手动禁止": "Manual barred", "自动禁止": "Automatic barred",
    "部分自动": "Partly automatic", "模拟联动": "Simulated linkage", "喷洒禁止": "Spraying barred",
    "操作级别-0": "Operating level 0", "操作级别-I": "Operating level I", "操作级别-II": "Operating level II",
}


def english(context, source, comment):
    if (context, source) in KEPT:
        return source
    return ENGLISH.get(source)


def main(path):
    tree = ET.parse(path)
    missing = []
    for context in tree.iter("context"):
        name = context.find("name").text
        for message in context.iter("message"):
            source = message.find("source").text
            comment = message.find("comment")
            text = english(name, source, None if comment is None else comment.text)
            translation = message.find("translation")
            if text is None:
                missing.append(name + ": " + source)
                continue
            translation.attrib.pop("type", None)
            translation.text = text
    tree.write(path, encoding="utf-8", xml_declaration=True)
    for line in missing:
        print("no English text:", line, file=sys.stderr)
    return 1 if missing else 0


def check(ts, lupdate, sources):
    """Whether every text of the sources has its English text: lupdate into
    a copy of the .ts, then fill it."""
    import shutil
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        copy = folder + "/ZynMonitor_en.ts"
        shutil.copy(ts, copy)
        subprocess.run([lupdate, "-silent", "-no-obsolete", "-locations", "none", "-source-language", "zh_CN",
                        "-target-language", "en", *sources, "-ts", copy], check=True)
        return main(copy)


if __name__ == "__main__":
    if sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2], sys.argv[3], sys.argv[4:]))
    sys.exit(main(sys.argv[1]))
