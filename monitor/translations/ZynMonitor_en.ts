<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CBlindBanner</name>
    <message>
        <source>已恢复与服务器的连接，画面显示当前状态</source>
        <translation>The server is back: the screen shows the current state</translation>
    </message>
    <message>
        <source>本站与服务器失去联系：画面上的事件不是现场的当前状态，新的火警不会显示</source>
        <translation>This station has lost the server: the events shown are not the site's current state, and a new fire will not appear</translation>
    </message>
    <message>
        <source>本站未登录服务器：不能显示事件，请重新登录</source>
        <translation>This station is not logged in to the server: it cannot show events; log in again</translation>
    </message>
    <message>
        <source>断线期间服务器记录的%1条事件已补入运行日志</source>
        <translation>%1 events the server logged while the link was down were added to the run log</translation>
    </message>
    <message>
        <source>本站停止运行期间服务器记录的%1条事件已补入运行日志</source>
        <translation>%1 events the server logged while this station was not running were added to the run log</translation>
    </message>
    <message>
        <source>服务器的事件记录不是本站上次所在的记录（换了服务器或恢复了数据库）</source>
        <translation>the server's event record is not the one this station last followed (another server, or a database restored from a backup)</translation>
    </message>
    <message>
        <source>已连接服务器，画面显示当前状态</source>
        <translation>Connected to the server: the screen shows the current state</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>控制器%1</source>
        <translation>Controller %1</translation>
    </message>
    <message>
        <source>编码:%1</source>
        <translation>Code:%1</translation>
    </message>
    <message>
        <source>其间发生火警并已结束，画面上不再显示：%1，详见运行日志</source>
        <translation>a fire alarm began and ended meanwhile and is no longer on the screen: %1; see the run log</translation>
    </message>
    <message>
        <source>其间发生%1起火警并已结束，画面上不再显示，首起：%2，详见运行日志</source>
        <translation>%1 fire alarms began and ended meanwhile and are no longer on the screen, the first: %2; see the run log</translation>
    </message>
</context>
<context>
    <name>CClientExit</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>是否确认退出系统?</source>
        <translation>Leave the system?</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CClientSocket</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CDeviceInfoDialogs</name>
    <message>
        <source>查询条件</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>控制器地址：</source>
        <translation>Controller address:</translation>
    </message>
    <message>
        <source>设备编码：</source>
        <translation>Device code:</translation>
    </message>
    <message>
        <source>设备信息列表</source>
        <translation>Device list</translation>
    </message>
    <message>
        <source>控制器号</source>
        <translation>Controller</translation>
    </message>
    <message>
        <source>设备编码</source>
        <translation>Device code</translation>
    </message>
    <message>
        <source>设备类型</source>
        <translation>Device type</translation>
    </message>
    <message>
        <source>设备描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>图形分区</source>
        <translation>Picture zone</translation>
    </message>
    <message>
        <source>一次码</source>
        <translation>Primary code</translation>
    </message>
    <message>
        <source>制造商</source>
        <translation>Maker</translation>
    </message>
    <message>
        <source>有效期</source>
        <translation>Valid until</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>图例设备说明</source>
        <translation>Legend</translation>
    </message>
    <message>
        <source>消防控制室图形显示装置系统软件</source>
        <translation>Fire Control Room Graphic Display</translation>
    </message>
    <message>
        <source>版本：</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>关于系统</source>
        <translation>About</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CEventWords</name>
    <message>
        <source>控制器:%1 设备事件:%2 编码:%3 类型:%4 备注:%5</source>
        <translation>Controller:%1 Event:%2 Code:%3 Type:%4 Note:%5</translation>
    </message>
    <message>
        <source>编码:%1</source>
        <translation>Code:%1</translation>
    </message>
    <message>
        <source>用户进行远程控制 设备:%1 - %2 设备类型:%3</source>
        <translation>Remote control of devices %1 - %2, device type %3</translation>
    </message>
    <message>
        <source>控制器事件</source>
        <translation>Controller event</translation>
    </message>
    <message>
        <source>系统事件</source>
        <translation>System event</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>消音</source>
        <translation>Silence</translation>
    </message>
    <message>
        <source>对时</source>
        <translation>Set time</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停动</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>屏蔽</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>取消屏蔽</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>维保记录</source>
        <translation>Maintenance record</translation>
    </message>
    <message>
        <source>设备事件</source>
        <translation>Device events</translation>
    </message>
    <message>
        <source>火警</source>
        <translation>Fire</translation>
    </message>
    <message>
        <source>火警恢复</source>
        <translation>Fire restored</translation>
    </message>
    <message>
        <source>预警</source>
        <translation>Pre-alarm</translation>
    </message>
    <message>
        <source>预警恢复</source>
        <translation>Pre-alarm restored</translation>
    </message>
    <message>
        <source>实时值</source>
        <translation>Live value</translation>
    </message>
    <message>
        <source>监管</source>
        <translation>Supervision</translation>
    </message>
    <message>
        <source>监管恢复</source>
        <translation>Supervision restored</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>反馈</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>反馈撤销</source>
        <translation>Feedback withdrawn</translation>
    </message>
    <message>
        <source>请求</source>
        <translation>Request</translation>
    </message>
    <message>
        <source>请求撤销</source>
        <translation>Request withdrawn</translation>
    </message>
    <message>
        <source>故障</source>
        <translation>Fault</translation>
    </message>
    <message>
        <source>故障恢复</source>
        <translation>Fault restored</translation>
    </message>
    <message>
        <source>设备恢复正常</source>
        <translation>Device normal again</translation>
    </message>
    <message>
        <source>回路短路</source>
        <translation>Loop short circuit</translation>
    </message>
    <message>
        <source>回路开路</source>
        <translation>Loop open circuit</translation>
    </message>
    <message>
        <source>设备离线</source>
        <translation>Device offline</translation>
    </message>
    <message>
        <source>设备类型不符</source>
        <translation>Wrong device type</translation>
    </message>
    <message>
        <source>地址重复</source>
        <translation>Duplicate address</translation>
    </message>
    <message>
        <source>探测器污染</source>
        <translation>Detector dirty</translation>
    </message>
    <message>
        <source>输入线路故障</source>
        <translation>Input line fault</translation>
    </message>
    <message>
        <source>输出线路故障</source>
        <translation>Output line fault</translation>
    </message>
    <message>
        <source>模块电源故障</source>
        <translation>Module power fault</translation>
    </message>
    <message>
        <source>警报器线路故障</source>
        <translation>Sounder line fault</translation>
    </message>
    <message>
        <source>设备内部故障</source>
        <translation>Device internal fault</translation>
    </message>
    <message>
        <source>回路板通讯故障</source>
        <translation>Loop card link fault</translation>
    </message>
    <message>
        <source>回路板电源故障</source>
        <translation>Loop card power fault</translation>
    </message>
    <message>
        <source>设备底座脱落</source>
        <translation>Device off its base</translation>
    </message>
    <message>
        <source>回路接地故障</source>
        <translation>Loop earth fault</translation>
    </message>
    <message>
        <source>回路过流</source>
        <translation>Loop overcurrent</translation>
    </message>
    <message>
        <source>回路板存储器故障</source>
        <translation>Loop card memory fault</translation>
    </message>
    <message>
        <source>回路板未登记</source>
        <translation>Loop card not registered</translation>
    </message>
    <message>
        <source>回路板类型不符</source>
        <translation>Wrong loop card type</translation>
    </message>
    <message>
        <source>回路短路恢复</source>
        <translation>Loop short circuit restored</translation>
    </message>
    <message>
        <source>回路开路恢复</source>
        <translation>Loop open circuit restored</translation>
    </message>
    <message>
        <source>设备离线恢复</source>
        <translation>Device online again</translation>
    </message>
    <message>
        <source>设备类型不符恢复</source>
        <translation>Device type restored</translation>
    </message>
    <message>
        <source>地址重复恢复</source>
        <translation>Duplicate address restored</translation>
    </message>
    <message>
        <source>探测器污染恢复</source>
        <translation>Detector clean again</translation>
    </message>
    <message>
        <source>输入线路故障恢复</source>
        <translation>Input line restored</translation>
    </message>
    <message>
        <source>输出线路故障恢复</source>
        <translation>Output line restored</translation>
    </message>
    <message>
        <source>模块电源故障恢复</source>
        <translation>Module power restored</translation>
    </message>
    <message>
        <source>警报器线路故障恢复</source>
        <translation>Sounder line restored</translation>
    </message>
    <message>
        <source>设备内部故障恢复</source>
        <translation>Device internal fault restored</translation>
    </message>
    <message>
        <source>回路板通讯故障恢复</source>
        <translation>Loop card link restored</translation>
    </message>
    <message>
        <source>回路板电源故障恢复</source>
        <translation>Loop card power restored</translation>
    </message>
    <message>
        <source>设备底座脱落恢复</source>
        <translation>Device on its base again</translation>
    </message>
    <message>
        <source>回路接地故障恢复</source>
        <translation>Loop earth fault restored</translation>
    </message>
    <message>
        <source>回路过流恢复</source>
        <translation>Loop overcurrent restored</translation>
    </message>
    <message>
        <source>回路板存储器故障恢复</source>
        <translation>Loop card memory restored</translation>
    </message>
    <message>
        <source>回路板未登记恢复</source>
        <translation>Loop card registered</translation>
    </message>
    <message>
        <source>回路板类型不符恢复</source>
        <translation>Loop card type restored</translation>
    </message>
    <message>
        <source>屏蔽解除</source>
        <translation>Enabled again</translation>
    </message>
    <message>
        <source>控制器关机</source>
        <translation>Controller off</translation>
    </message>
    <message>
        <source>控制器开机</source>
        <translation>Controller on</translation>
    </message>
    <message>
        <source>控制器复位</source>
        <translation>Controller reset</translation>
    </message>
    <message>
        <source>主电故障</source>
        <translation>Mains fault</translation>
    </message>
    <message>
        <source>主电正常</source>
        <translation>Mains normal</translation>
    </message>
    <message>
        <source>备电故障</source>
        <translation>Standby power fault</translation>
    </message>
    <message>
        <source>备电正常</source>
        <translation>Standby power normal</translation>
    </message>
    <message>
        <source>控制器消音</source>
        <translation>Controller silenced</translation>
    </message>
    <message>
        <source>控制器通讯故障</source>
        <translation>Controller link fault</translation>
    </message>
    <message>
        <source>控制器通讯正常</source>
        <translation>Controller link normal</translation>
    </message>
    <message>
        <source>控制器对时</source>
        <translation>Set controller time</translation>
    </message>
    <message>
        <source>网络通讯故障</source>
        <translation>Network link fault</translation>
    </message>
    <message>
        <source>网络通讯正常</source>
        <translation>Network link normal</translation>
    </message>
    <message>
        <source>远程通讯故障</source>
        <translation>Remote link fault</translation>
    </message>
    <message>
        <source>远程通讯正常</source>
        <translation>Remote link normal</translation>
    </message>
    <message>
        <source>控制器自检</source>
        <translation>Controller self-test</translation>
    </message>
    <message>
        <source>手动允许</source>
        <translation>Manual allowed</translation>
    </message>
    <message>
        <source>自动允许</source>
        <translation>Automatic allowed</translation>
    </message>
    <message>
        <source>喷洒允许</source>
        <translation>Spraying allowed</translation>
    </message>
    <message>
        <source>手动禁止</source>
        <translation>Manual barred</translation>
    </message>
    <message>
        <source>自动禁止</source>
        <translation>Automatic barred</translation>
    </message>
    <message>
        <source>部分自动</source>
        <translation>Partly automatic</translation>
    </message>
    <message>
        <source>模拟联动</source>
        <translation>Simulated linkage</translation>
    </message>
    <message>
        <source>喷洒禁止</source>
        <translation>Spraying barred</translation>
    </message>
    <message>
        <source>操作级别-0</source>
        <translation>Operating level 0</translation>
    </message>
    <message>
        <source>操作级别-I</source>
        <translation>Operating level I</translation>
    </message>
    <message>
        <source>操作级别-II</source>
        <translation>Operating level II</translation>
    </message>
    <message>
        <source>系统开机</source>
        <translation>System started</translation>
    </message>
    <message>
        <source>用户点击复位按钮</source>
        <translation>Reset pressed</translation>
    </message>
    <message>
        <source>用户点击消音按钮</source>
        <translation>Silence pressed</translation>
    </message>
    <message>
        <source>用户点击对时按钮</source>
        <translation>Set time pressed</translation>
    </message>
    <message>
        <source>用户点击进入调试模式</source>
        <translation>Debug mode entered</translation>
    </message>
    <message>
        <source>用户点击返回监控模式</source>
        <translation>Monitoring mode entered</translation>
    </message>
    <message>
        <source>用户切换</source>
        <translation>Duty user switched</translation>
    </message>
    <message>
        <source>系统关机</source>
        <translation>System shut down</translation>
    </message>
    <message>
        <source>系统用户登录</source>
        <translation>System user login</translation>
    </message>
    <message>
        <source>切换系统用户</source>
        <translation>Switch system user</translation>
    </message>
    <message>
        <source>系统退出</source>
        <translation>System left</translation>
    </message>
    <message>
        <source>远程通讯关闭</source>
        <translation>Remote link off</translation>
    </message>
    <message>
        <source>访问码</source>
        <translation>access code</translation>
    </message>
    <message>
        <source>对时命令未发送：本站未登录服务器</source>
        <translation>Time set not sent: this station is not logged in to the server</translation>
    </message>
    <message>
        <source>对时命令已发送，串口控制器在下一次巡检应答时取得服务器时间</source>
        <translation>Time set sent; serial controllers take the server's time with the answer to their next poll</translation>
    </message>
    <message>
        <source>对时命令已发送</source>
        <translation>Time set sent to the controllers</translation>
    </message>
    <message>
        <source>服务器拒绝本站登录</source>
        <translation>The server refused this station's login</translation>
    </message>
    <message>
        <source>复位命令未发送：本站未登录服务器</source>
        <translation>Reset not sent: this station is not logged in to the server</translation>
    </message>
    <message>
        <source>命令未执行：到达服务器时已过时，请重新操作</source>
        <translation>Command not carried out: it reached the server too late; give it again</translation>
    </message>
    <message>
        <source>命令未得到服务器确认，可能未执行</source>
        <translation>The server did not confirm the command: it may not have been carried out</translation>
    </message>
</context>
<context>
    <name>CHeldMessages</name>
    <message>
        <source>看过后点击此处，消息即消失</source>
        <translation>Click here once read: the message goes</translation>
    </message>
    <message>
        <source>hh:mm:ss</source>
        <translation>hh:mm:ss</translation>
    </message>
    <message>
        <source>（看过请点击此处）</source>
        <translation> (click here once read)</translation>
    </message>
</context>
<context>
    <name>CInfoPopup</name>
    <message>
        <source>当前值：</source>
        <translation>Current value:</translation>
    </message>
    <message>
        <source>正在读取，请稍后...</source>
        <translation>Reading, please wait...</translation>
    </message>
</context>
<context>
    <name>COperatorCommands</name>
    <message>
        <source>控制器远程控制</source>
        <translation>控制器远程控制</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>命令的设备编码或文字过长，未发送！</source>
        <translation>The command's device code or text is too long; not sent!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>CProject</name>
    <message>
        <source>控制器%1 回路%2 地址%3</source>
        <translation>Controller %1 loop %2 address %3</translation>
    </message>
    <message>
        <source>(未定义)</source>
        <translation> (undefined)</translation>
    </message>
    <message>
        <source>未定义</source>
        <translation>Undefined</translation>
    </message>
</context>
<context>
    <name>CRightsConfirm</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>尝试次数过多，请%1秒后再试</source>
        <translation>Too many attempts; try again in %1 s</translation>
    </message>
    <message>
        <source>权限不够</source>
        <translation>Not permitted</translation>
    </message>
    <message>
        <source>用户名密码错误</source>
        <translation>Wrong user name or password</translation>
    </message>
</context>
<context>
    <name>CRunLogDialog</name>
    <message>
        <source>运行日志</source>
        <translation>Run log</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>查询统计</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>控制器：</source>
        <translation>Controller:</translation>
    </message>
    <message>
        <source>日志类型：</source>
        <translation>Log type:</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>起始时间：</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>终止时间：</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>子系统：</source>
        <translation>Subsystem:</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>打印记录不应该为空或者大于2000</source>
        <translation>Print between 1 and 2000 rows</translation>
    </message>
    <message>
        <source>打印信息准备中...</source>
        <translation>Preparing the print...</translation>
    </message>
    <message>
        <source>导出文件记录不应该为空或者大于2000</source>
        <translation>Export between 1 and 2000 rows</translation>
    </message>
    <message>
        <source>无法写入文件：%1</source>
        <translation>Cannot write the file: %1</translation>
    </message>
    <message>
        <source>导出运行日志</source>
        <translation>Export the run log</translation>
    </message>
</context>
<context>
    <name>CRunLogTableModel</name>
    <message>
        <source>事件</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>控制器</source>
        <translation>Controller</translation>
    </message>
    <message>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <source>子系统</source>
        <translation>Subsystem</translation>
    </message>
</context>
<context>
    <name>CUserLogin</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>用户名或密码错误</source>
        <translation>Wrong user name or password</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>登录超时</source>
        <translation>Login timed out</translation>
    </message>
    <message>
        <source>服务器拒绝了本站的登录（密码已更改或账户已删除），请重新登录</source>
        <translation>The server refused this station's login (password changed or account deleted); log in again</translation>
    </message>
    <message>
        <source>该账户已在另一台客户端登录，每台客户端需使用自己的账户</source>
        <translation>This account is logged in at another station; each station needs its own account</translation>
    </message>
</context>
<context>
    <name>CZoomSlider</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
</context>
<context>
    <name>EventRecord</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>维保记录未能保存，请检查运行日志数据库！</source>
        <translation>The maintenance record was not saved; check the run-log database!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>FindDeviceDlg</name>
    <message>
        <source>请输入设备编码</source>
        <translation>Enter a device code</translation>
    </message>
    <message>
        <source>设备编码:</source>
        <translation>Device code:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>请输入正确的设备码</source>
        <translation>Enter a valid device code</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>消防控制室图形显示装置软件</source>
        <translation>Fire Control Room Graphic Display</translation>
    </message>
    <message>
        <source>消防控制室图形显示装置多系统软件</source>
        <translation>Fire Control Room Graphic Display (several systems)</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>图形显示装置系统软件运行中!</source>
        <translation>The graphic display is already running!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>工程信息载入中...</source>
        <translation>Loading the project...</translation>
    </message>
    <message>
        <source>自动切换</source>
        <translation>Auto switch</translation>
    </message>
    <message>
        <source>显示设备属性</source>
        <translation>Show device details</translation>
    </message>
    <message>
        <source>锁定侧边栏</source>
        <translation>Lock the side bar</translation>
    </message>
    <message>
        <source>自动收起侧边栏</source>
        <translation>Hide the side bar automatically</translation>
    </message>
    <message>
        <source>无法打开工程文件，请退出系统并检查工程数据！</source>
        <translation>The project cannot be opened; leave the system and check the project data!</translation>
    </message>
    <message>
        <source>……（共%1个）</source>
        <translation>... (%1 in all)</translation>
    </message>
    <message>
        <source>以下底图文件不存在：%1</source>
        <translation>These zone pictures are missing: %1</translation>
    </message>
    <message>
        <source>工程文件第%1行无法读取，监控画面不完整，请退出系统并检查工程数据！</source>
        <translation>Line %1 of the project file cannot be read: the screen is incomplete; leave the system and check the project data!</translation>
    </message>
</context>
<context>
    <name>QBottomWidget</name>
    <message>
        <source>控制器：</source>
        <translation>Controller:</translation>
    </message>
    <message>
        <source>    状态：—|</source>
        <translation>    State: —|</translation>
    </message>
    <message>
        <source>主电状态：</source>
        <translation>Mains:</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>备电状态：</source>
        <translation>Standby power:</translation>
    </message>
    <message>
        <source>自动状态：</source>
        <translation>Automatic:</translation>
    </message>
    <message>
        <source>手动状态：</source>
        <translation>Manual:</translation>
    </message>
    <message>
        <source>气体状态：</source>
        <translation>Gas:</translation>
    </message>
</context>
<context>
    <name>QDeviceEventModel</name>
    <message>
        <source>至</source>
        <translation> to </translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>控制器地址</source>
        <translation>Controller</translation>
    </message>
    <message>
        <source>设备编码</source>
        <translation>Device code</translation>
    </message>
    <message>
        <source>设备类型</source>
        <translation>Device type</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>未知类型事件</source>
        <translation>Event of an unknown kind</translation>
    </message>
</context>
<context>
    <name>QDeviceGraphicsItem</name>
    <message>
        <source>首警</source>
        <translation>First alarm</translation>
    </message>
</context>
<context>
    <name>QDeviceListModel</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>设备编码</source>
        <translation>Device code</translation>
    </message>
    <message>
        <source>设备类型</source>
        <translation>Device type</translation>
    </message>
    <message>
        <source>设备描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>图形分区</source>
        <translation>Picture zone</translation>
    </message>
    <message>
        <source>控制器号</source>
        <translation>Controller</translation>
    </message>
</context>
<context>
    <name>QDialogRealCurve</name>
    <message>
        <source>设备编码：</source>
        <translation>Device code:</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>实时曲线</source>
        <translation>Live curve</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>设备已不在工程中，曲线停止更新。</source>
        <translation>The device is no longer in the project; the curve stops.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QDialogRemote</name>
    <message>
        <source>远程连接设置</source>
        <translation>Remote connection</translation>
    </message>
    <message>
        <source>远程连接</source>
        <translation>Remote connection</translation>
    </message>
    <message>
        <source>允许连接</source>
        <translation>Allow connection</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>QDialogRepair</name>
    <message>
        <source>添加维保记录</source>
        <translation>Add maintenance record</translation>
    </message>
    <message>
        <source>维保记录 最多100个字符</source>
        <translation>Maintenance record, at most 100 characters</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Leave</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>维保信息最多100个字符！</source>
        <translation>At most 100 characters!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>维保信息不可为空！</source>
        <translation>The record must not be empty!</translation>
    </message>
</context>
<context>
    <name>QDialogSetClient</name>
    <message>
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>LocalLocal</source>
        <translation>LocalLocal</translation>
    </message>
    <message>
        <source>值班用户管理</source>
        <translation>Duty users</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>确认密码</source>
        <translation>Confirm password</translation>
    </message>
    <message>
        <source>用户类型</source>
        <translation>User type</translation>
    </message>
    <message>
        <source>用户名称</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>注意</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>请选择有效行！</source>
        <translation>Select a row!</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>用户列表无法保存到config.ini！</source>
        <translation>The user list cannot be saved to config.ini!</translation>
    </message>
    <message>
        <source>该用户名占用，请选择其他用户！</source>
        <translation>The user name is taken; choose another!</translation>
    </message>
    <message>
        <source>用户名和密码只能由字母、数字、空格和_#$%^&amp;*()组成，不可为空！</source>
        <translation>User name and password may hold letters, digits, blanks and _#$%^&amp;*() only, and must not be empty!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>用户添加成功!</source>
        <translation>User added!</translation>
    </message>
    <message>
        <source>密码修改成功!</source>
        <translation>Password changed!</translation>
    </message>
    <message>
        <source>两次输入密码不一致，请重新检查输入!</source>
        <translation>The two passwords differ; check them again!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>是否确认删除用户?</source>
        <translation>Delete the user?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>用户删除成功!</source>
        <translation>User deleted!</translation>
    </message>
</context>
<context>
    <name>QDlgDeviceList</name>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>多线制</source>
        <translation>Multi-line</translation>
    </message>
    <message>
        <source>查看</source>
        <translation>View</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>设备信息列表</source>
        <translation>Device list</translation>
    </message>
    <message>
        <source>快速查看</source>
        <translation>Quick view</translation>
    </message>
    <message>
        <source>系统：</source>
        <translation>System:</translation>
    </message>
    <message>
        <source>控制器地址：</source>
        <translation>Controller address:</translation>
    </message>
    <message>
        <source>回路号：</source>
        <translation>Loop:</translation>
    </message>
    <message>
        <source>设备编码：</source>
        <translation>Device code:</translation>
    </message>
    <message>
        <source>图形分区：</source>
        <translation>Picture zone:</translation>
    </message>
    <message>
        <source>设备类型：</source>
        <translation>Device type:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Please enter 10 device code!</source>
        <translation>Please enter 10 device code!</translation>
    </message>
    <message>
        <source>输入的设备编码不存在，请重新输入！</source>
        <translation>No device has this code; enter it again!</translation>
    </message>
    <message>
        <source>设备编码不存在，请重新打开！</source>
        <translation>No device has this code; open it again!</translation>
    </message>
</context>
<context>
    <name>QLogin</name>
    <message>
        <source>用户登录</source>
        <translation>User login</translation>
    </message>
    <message>
        <source>   用户信息</source>
        <translation>   User</translation>
    </message>
    <message>
        <source>服务器地址：</source>
        <translation>Server address:</translation>
    </message>
    <message>
        <source>用户名：</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>登录密码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>注销</source>
        <translation>Log out</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>系统用户登录</source>
        <translation>System user login</translation>
    </message>
    <message>
        <source>切换系统用户</source>
        <translation>Switch system user</translation>
    </message>
    <message>
        <source>值班用户切换</source>
        <translation>Switch duty user</translation>
    </message>
    <message>
        <source>用户权限确认</source>
        <translation>Confirm rights</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>登录用户名不可为空，请重新输入！</source>
        <translation>The user name must not be empty; enter it again!</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>超量程</source>
        <translation>Over range</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>设备编码：</source>
        <translation>Device code:</translation>
    </message>
    <message>
        <source>设备类型：</source>
        <translation>Device type:</translation>
    </message>
    <message>
        <source>控制器地址：</source>
        <translation>Controller address:</translation>
    </message>
    <message>
        <source>回路号：</source>
        <translation>Loop:</translation>
    </message>
    <message>
        <source>直控盘号：</source>
        <translation>Direct panel:</translation>
    </message>
    <message>
        <source>分区号：</source>
        <translation>Zone:</translation>
    </message>
    <message>
        <source>一次码：</source>
        <translation>Primary code:</translation>
    </message>
    <message>
        <source>描述：</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>设备状态：</source>
        <translation>Device state:</translation>
    </message>
    <message>
        <source>报警值：</source>
        <translation>Alarm value:</translation>
    </message>
    <message>
        <source>实时值：</source>
        <translation>Live value:</translation>
    </message>
</context>
<context>
    <name>QProjectWidget</name>
    <message>
        <source>详细信息</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>(首警分区)</source>
        <translation>(first alarm zone)</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QTabEventWidget</name>
    <message>
        <source>隐藏信息显示区域</source>
        <translation>Hide the event area</translation>
    </message>
    <message>
        <source>放大信息显示区域</source>
        <translation>Enlarge the event area</translation>
    </message>
    <message>
        <source>监控页面中没有设备:%1</source>
        <translation>No device %1 on the monitoring pictures</translation>
    </message>
    <message>
        <source>未知类型事件</source>
        <translation>Event of an unknown kind</translation>
    </message>
</context>
<context>
    <name>QTopWidget</name>
    <message>
        <source>系统操作</source>
        <translation>System</translation>
    </message>
    <message>
        <source>图例说明</source>
        <translation>Legend</translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>维保记录</source>
        <translation>Maintenance record</translation>
    </message>
    <message>
        <source>切换用户</source>
        <translation>Switch user</translation>
    </message>
    <message>
        <source>用户管理</source>
        <translation>Users</translation>
    </message>
    <message>
        <source>设置控制器</source>
        <translation>Controller commands</translation>
    </message>
    <message>
        <source>日志查询</source>
        <translation>Run log</translation>
    </message>
    <message>
        <source>重新登录</source>
        <translation>Log in again</translation>
    </message>
    <message>
        <source>进入调试模式</source>
        <translation>Debug mode</translation>
    </message>
    <message>
        <source>关于系统</source>
        <translation>About</translation>
    </message>
    <message>
        <source>退出系统</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>首警信息-无</source>
        <translation>First alarm - none</translation>
    </message>
    <message>
        <source>通讯</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>远程</source>
        <translation>Remote</translation>
    </message>
    <message>
        <source>消音</source>
        <translation>Silence</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>控制器未复位，请在控制器上复位</source>
        <translation>The controller is not reset; reset it at the controller</translation>
    </message>
    <message>
        <source>报警声音无法播放，报警时将没有声音</source>
        <translation>Alarm sounds cannot be played; alarms will be silent</translation>
    </message>
    <message>
        <source>设备编码:</source>
        <translation>Device code:</translation>
    </message>
    <message>
        <source> 类型:</source>
        <translation> Type:</translation>
    </message>
    <message>
        <source> 位置:</source>
        <translation> Location:</translation>
    </message>
    <message>
        <source>首警信息-</source>
        <translation>First alarm - </translation>
    </message>
    <message>
        <source>Last Alarm infomation-</source>
        <translation>Last alarm - </translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>控制器对时成功</source>
        <translation>Controller time set</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>网络通讯故障</source>
        <translation>Network link fault</translation>
    </message>
    <message>
        <source>控制器通讯故障</source>
        <translation>Controller link fault</translation>
    </message>
    <message>
        <source>控制器通讯状态未知</source>
        <translation>Controller links unknown</translation>
    </message>
    <message>
        <source>返回监控模式</source>
        <translation>Monitoring mode</translation>
    </message>
    <message>
        <source>控制器对时</source>
        <comment>menu entry</comment>
        <translation>Set controller time</translation>
    </message>
    <message>
        <source>服务器恢复存储事件</source>
        <translation>The server stores events again</translation>
    </message>
    <message>
        <source>服务器系统日志无法写入，事件未被存储</source>
        <translation>The server cannot write its system log: events are not being stored</translation>
    </message>
    <message>
        <source>系统故障: 本机事件目录无法读取，事件按未知类型显示</source>
        <translation>System fault: this client's event catalogue cannot be read; events are shown as of an unknown kind</translation>
    </message>
    <message>
        <source>系统故障: 服务器无法读取事件目录，事件按未知类型显示</source>
        <translation>System fault: the server cannot read its event catalogue; events are shown as of an unknown kind</translation>
    </message>
    <message>
        <source>服务器的事件记录不是本站上次所在的记录（换了服务器或恢复了数据库）：本站从其记录的末尾起补入服务器记录的事件</source>
        <translation>The server's event record is not the one this station last followed (another server, or a database restored from a backup): the station fills its run log from where its record of that log ended</translation>
    </message>
</context>
<context>
    <name>QZoneGraphicsView</name>
    <message>
        <source>查找设备</source>
        <translation>Find device</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停动</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>隔离</source>
        <translation>Isolate</translation>
    </message>
    <message>
        <source>释放</source>
        <translation>Release</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Curve</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>监控页面中没有设备:%1</source>
        <translation>No device %1 on the monitoring pictures</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>StatusBar</name>
    <message>
        <source>系统消息：控制器通讯状态未知</source>
        <translation>System message: controller links unknown</translation>
    </message>
    <message>
        <source>缩放：100%</source>
        <translation>Zoom: 100%</translation>
    </message>
    <message>
        <source>当前平面：</source>
        <translation>Current picture:</translation>
    </message>
    <message>
        <source>报警平面：</source>
        <translation>Alarm picture:</translation>
    </message>
    <message>
        <source>当前系统用户：</source>
        <translation>System user:</translation>
    </message>
    <message>
        <source>未登录</source>
        <translation>Not logged in</translation>
    </message>
    <message>
        <source>当前值班用户：</source>
        <translation>Duty user:</translation>
    </message>
    <message>
        <source>yyyy-MM-dd hh:mm:ss</source>
        <translation>yyyy-MM-dd hh:mm:ss</translation>
    </message>
    <message>
        <source>系统消息：</source>
        <translation>System message:</translation>
    </message>
    <message>
        <source>hh:mm:ss</source>
        <translation>hh:mm:ss</translation>
    </message>
</context>
<context>
    <name>qdlgSetPanel</name>
    <message>
        <source>Panel Setup</source>
        <translation>Panel Setup</translation>
    </message>
    <message>
        <source>内码</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>到</source>
        <translation>to</translation>
    </message>
    <message>
        <source>确 定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取 消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>控制器编号</source>
        <translation>Controller</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>设备类型</source>
        <translation>Device type</translation>
    </message>
    <message>
        <source>设备区码</source>
        <translation>Zone code</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>控制器编号不正确</source>
        <translation>Wrong controller number</translation>
    </message>
    <message>
        <source>控制器编号应为不大于255的正整数!</source>
        <translation>The controller number is a whole number up to 255!</translation>
    </message>
    <message>
        <source>区码不正确</source>
        <translation>Wrong zone code</translation>
    </message>
    <message>
        <source>区码应为数字!</source>
        <translation>The zone code is digits!</translation>
    </message>
    <message>
        <source>内码不正确</source>
        <translation>Wrong device number</translation>
    </message>
    <message>
        <source>内码应为数字!</source>
        <translation>The device number is digits!</translation>
    </message>
    <message>
        <source>控制器远程控制</source>
        <translation>控制器远程控制</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停动</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>隔离</source>
        <translation>Isolate</translation>
    </message>
    <message>
        <source>释放</source>
        <translation>Release</translation>
    </message>
</context>
</TS>